#pragma once

#include "Platform/Linux/X11/XConnection.h"

#include <map>
#include <set>
#include <span>
#include <vector>

namespace Platform {

/// How characters are typed with the key map, the layout and the locks that the server has at one moment.
struct XKeyStrokes {
    /// Keys to press in order and release in reverse: any modifiers, then the character's own.
    using Stroke = std::vector<xcb_keycode_t>;

    std::map<char32_t, Stroke> byCharacter;
    /// Keys that have no meaning in this key map.
    std::vector<xcb_keycode_t> spareKeys;
    std::optional<xcb_keycode_t> shiftKey;
    /// Keys that act while they are held.
    std::set<xcb_keycode_t> modifierKeys;

    /// Takes no key to be held. Empty when the key map cannot be read.
    [[nodiscard]] static XKeyStrokes read(const XConnection& x);

    /// The keys that type `symbols` while nothing else is held; nothing unless the key map has them all.
    [[nodiscard]] static std::optional<std::vector<xcb_keycode_t>> plainKeys(const XConnection& x,
                                                                             std::span<const std::uint32_t> symbols);
};

} // namespace Platform

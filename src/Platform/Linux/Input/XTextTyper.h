#pragma once

#include "Platform/Linux/Input/XKeyStrokes.h"
#include "Platform/Linux/Input/XKeyboard.h"
#include "Platform/Linux/Input/XTestDevice.h"
#include "Platform/Linux/Input/XWindowManager.h"

namespace Platform {

/// Types text on a server that knows only keys. A character of the layout is typed with its own keys; any other on a
/// spare key that is borrowed for the moment. It blocks, so it belongs on the input thread.
class XTextTyper {
public:
    /// Gives back the keys that a killed run had borrowed.
    XTextTyper(const XConnection& x, XTestDevice& device, const XKeyboard& keyboard);

    /// Leaves the key map, Caps Lock and the held modifiers as they were.
    void type(std::string_view text, const std::function<bool()>& isCancelled);

private:
    void typeCharacter(char32_t character, const XKeyStrokes& strokes);
    void play(const XKeyStrokes::Stroke& stroke);

    [[nodiscard]] std::optional<xcb_keycode_t> borrowKey(char32_t character, const std::vector<xcb_keycode_t>& spare);
    void returnKeys();
    void bind(xcb_keycode_t key, xcb_keysym_t symbol);

    const XConnection& x_;
    XTestDevice& device_;
    const XKeyboard& keyboard_;
    XWindowManager windowManager_;
    /// A property of the root window that lists the borrowed keys, and so lasts exactly as long as their bindings.
    xcb_atom_t borrowedRecord_;
    std::map<char32_t, xcb_keycode_t> borrowed_;
};

} // namespace Platform

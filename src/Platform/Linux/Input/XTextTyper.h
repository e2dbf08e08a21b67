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
    void typeFirst(std::u32string_view remaining, const XKeyStrokes& strokes);
    void play(const XKeyStrokes::Stroke& stroke);

    void borrowKeys(std::u32string_view remaining, const XKeyStrokes& strokes);
    void endBindings();
    void returnKeys();
    void bind(xcb_keycode_t key, xcb_keysym_t plain, xcb_keysym_t shifted);

    const XConnection& x_;
    XTestDevice& device_;
    const XKeyboard& keyboard_;
    XWindowManager windowManager_;
    /// A property of the root window that lists the borrowed keys, and so lasts exactly as long as their bindings.
    xcb_atom_t borrowedRecord_;
    std::map<char32_t, XKeyStrokes::Stroke> borrowed_;
};

} // namespace Platform

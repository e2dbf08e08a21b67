#pragma once

#include "WimbraKit/Input/DesktopKeyboard.h"

/// Turns this desktop's events into protocol input. The session's view fills in the plain values; main thread only.
///
/// The protocol speaks of a Mac's keyboard, where Command does what Ctrl does here. So Ctrl is presented as Command and
/// Super as Control. `DesktopKeyboard` swaps them back for any host but a Mac, and Ctrl+C copies on every host.
namespace WimbraKit::X11Input {

struct KeyEvent {
    /// The X key code (`QKeyEvent::nativeScanCode`).
    std::uint32_t keyCode = 0;
    /// The X modifier mask, as it was before the event (`QKeyEvent::nativeModifiers`).
    std::uint32_t state = 0;
    bool isDown = false;
    /// X repeats a held key as releases and presses; set this on both.
    bool isAutoRepeat = false;
    /// What the key types (`QKeyEvent::nativeVirtualKey`), or 0 when that is not known.
    std::uint32_t keysym = 0;
};

/// What one notch of a wheel turns, in eighths of a degree.
constexpr double anglePerNotch = 120;

[[nodiscard]] Modifiers modifiers(std::uint32_t state);

/// The messages to send for `event`, which passes through the session's `keyboard`. There are none for a repeat (the
/// host repeats held keys itself) or a key without a usage, and Caps Lock is a press and a release at once. A keypad
/// key that Num Lock has made a cursor key is sent as that cursor key, since the protocol's keypad types digits.
[[nodiscard]] std::vector<Message> key(const KeyEvent& event, DesktopKeyboard& keyboard);

/// A wheel's turn (`QWheelEvent::angleDelta`), one line to the notch; nothing when it did not turn.
/// Scrolling in pixels, with phases, goes through `AppKitInput::scroll`.
[[nodiscard]] std::optional<ScrollEvent> wheel(double angleX, double angleY);

} // namespace WimbraKit::X11Input

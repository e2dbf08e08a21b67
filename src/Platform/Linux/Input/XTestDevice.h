#pragma once

#include "Platform/Linux/X11/XConnection.h"

#include <set>

namespace Platform {

/// The server's XTEST pointer and keyboard. What they hold stays down when a client goes away, so this releases it on
/// destruction, and on construction whatever a killed run left. One thread at a time.
class XTestDevice {
public:
    /// Throws `std::runtime_error` when the server lacks XTEST.
    explicit XTestDevice(const XConnection& x);
    XTestDevice(const XTestDevice&) = delete;
    XTestDevice& operator=(const XTestDevice&) = delete;
    ~XTestDevice();

    void move(std::int16_t x, std::int16_t y);
    void setButton(xcb_button_t button, bool isDown);
    void setKey(xcb_keycode_t key, bool isDown);

    /// The server reports the key map of the keyboard that was used last. This makes it ours, and types nothing.
    void becomeCurrentKeyboard();

    [[nodiscard]] const std::set<xcb_keycode_t>& heldKeys() const { return heldKeys_; }

private:
    void releaseEverything();
    void send(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);

    const XConnection& x_;
    std::set<xcb_keycode_t> heldKeys_;
};

} // namespace Platform

#include "Platform/Linux/Input/XTestDevice.h"

#include <xcb/xtest.h>

#include <stdexcept>

namespace Platform {

XTestDevice::XTestDevice(const XConnection& x) : x_(x) {
    if (!x.extension(xcb_test_id)) {
        throw std::runtime_error("the X server lacks the XTEST extension");
    }
    releaseEverything();
}

XTestDevice::~XTestDevice() {
    releaseEverything();
}

void XTestDevice::move(std::int16_t x, std::int16_t y) {
    send(XCB_MOTION_NOTIFY, /*isRelative=*/false, x, y);
}

void XTestDevice::setButton(xcb_button_t button, bool isDown) {
    send(isDown ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button);
}

void XTestDevice::setKey(xcb_keycode_t key, bool isDown) {
    if (isDown) {
        heldKeys_.insert(key);
    } else {
        heldKeys_.erase(key);
    }
    send(isDown ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key);
}

void XTestDevice::becomeCurrentKeyboard() {
    constexpr xcb_keycode_t keyThatNoKeyboardHas = 8;
    send(XCB_KEY_RELEASE, keyThatNoKeyboardHas);
}

// The server tells what is down on any device. It drops our release of what the user holds on a real one.
void XTestDevice::releaseEverything() {
    if (const auto pointer = x_.call(xcb_query_pointer, xcb_query_pointer_reply, x_.root())) {
        for (xcb_button_t button = XCB_BUTTON_INDEX_1; button <= XCB_BUTTON_INDEX_5; ++button) {
            if (pointer->mask & (XCB_BUTTON_MASK_1 << (button - XCB_BUTTON_INDEX_1))) {
                setButton(button, false);
            }
        }
    }
    if (const auto down = x_.call(xcb_query_keymap, xcb_query_keymap_reply)) {
        for (unsigned key = 0; key < sizeof(down->keys) * 8; ++key) {
            if (down->keys[key / 8] & (1U << key % 8)) {
                setKey(static_cast<xcb_keycode_t>(key), false);
            }
        }
    }
    x_.sync();
}

void XTestDevice::send(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(x_.get(), type, detail, XCB_CURRENT_TIME, x_.root(), x, y, 0);
}

} // namespace Platform

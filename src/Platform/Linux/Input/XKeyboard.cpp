#include "Platform/Linux/Input/XKeyboard.h"

#include <xkbcommon/xkbcommon-x11.h>

// The header has members named after a C++ keyword.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#pragma clang diagnostic pop

#include <algorithm>
#include <stdexcept>

namespace Platform {
namespace {

constexpr xcb_xkb_device_spec_t coreKeyboard = XCB_XKB_ID_USE_CORE_KBD;

XReply<xcb_xkb_get_state_reply_t> state(const XConnection& x) {
    return x.call(xcb_xkb_get_state, xcb_xkb_get_state_reply, coreKeyboard);
}

} // namespace

XKeyboard::XKeyboard(const XConnection& x) : x_(x) {
    if (!xkb_x11_setup_xkb_extension(x.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        throw std::runtime_error("the X server lacks the XKB extension");
    }
}

bool XKeyboard::isLocked(KeyLock lock) const {
    const std::uint8_t modifier = mask(lock);
    if (modifier == 0) {
        return false;
    }
    const auto reply = state(x_);
    return reply && (reply->lockedMods & modifier);
}

void XKeyboard::setLocked(KeyLock lock, bool isLocked) const {
    if (const std::uint8_t modifier = mask(lock); modifier != 0) {
        xcb_xkb_latch_lock_state(x_.get(), coreKeyboard, modifier, isLocked ? modifier : 0, /*lockGroup=*/false, 0, 0,
                                 false, 0);
    }
}

// Num Lock is whichever modifier holds a key that types Num_Lock, as for every client of the core protocol.
std::uint8_t XKeyboard::mask(KeyLock lock) const {
    if (lock == KeyLock::capsLock) {
        return XCB_MOD_MASK_LOCK;
    }
    const auto setup = xcb_get_setup(x_.get());
    const auto modifiers = x_.call(xcb_get_modifier_mapping, xcb_get_modifier_mapping_reply);
    const auto symbols = x_.call(xcb_get_keyboard_mapping, xcb_get_keyboard_mapping_reply, setup->min_keycode,
                                 static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    if (!modifiers || !symbols) {
        return 0;
    }
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(symbols.get());
    const int perKey = symbols->keysyms_per_keycode;
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int index = 0; index < xcb_get_modifier_mapping_keycodes_length(modifiers.get()); ++index) {
        const int key = keys[index] - setup->min_keycode;
        const bool isNumLock =
            keys[index] != 0 && std::any_of(keysyms + key * perKey, keysyms + (key + 1) * perKey,
                                            [](xcb_keysym_t symbol) { return symbol == XKB_KEY_Num_Lock; });
        if (isNumLock) {
            return static_cast<std::uint8_t>(1U << (index / perModifier));
        }
    }
    return 0;
}

std::size_t XKeyboard::group() const {
    const auto reply = state(x_);
    return reply ? reply->lockedGroup : 0;
}

void XKeyboard::setGroup(std::size_t group) const {
    xcb_xkb_latch_lock_state(x_.get(), coreKeyboard, 0, 0, /*lockGroup=*/true, static_cast<std::uint8_t>(group), 0,
                             false, 0);
}

std::optional<XKeyboard::Repeat> XKeyboard::repeat() const {
    const auto controls = x_.call(xcb_xkb_get_controls, xcb_xkb_get_controls_reply, coreKeyboard);
    if (!controls) {
        return std::nullopt;
    }
    return Repeat{std::chrono::milliseconds(controls->repeatDelay),
                  std::chrono::milliseconds(controls->repeatInterval)};
}

} // namespace Platform

#include "Platform/Linux/Input/XKeyboard.h"

#include <xkbcommon/xkbcommon-x11.h>

// The header has members named after a C++ keyword.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#pragma clang diagnostic pop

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

bool XKeyboard::isCapsLocked() const {
    const auto reply = state(x_);
    return reply && (reply->lockedMods & XCB_MOD_MASK_LOCK);
}

void XKeyboard::setCapsLocked(bool isLocked) const {
    xcb_xkb_latch_lock_state(x_.get(), coreKeyboard, XCB_MOD_MASK_LOCK, isLocked ? XCB_MOD_MASK_LOCK : 0,
                             /*lockGroup=*/false, 0, 0, false, 0);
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

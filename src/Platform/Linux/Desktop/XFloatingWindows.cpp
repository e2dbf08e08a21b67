/*
 * Asks the X server whether a compositor is running, and marks a window as belonging to all
 * workspaces by setting a property on it. Both look up an atom by name first, which waits for the
 * server's answer.
 */
#include "Platform/Linux/Desktop/XFloatingWindows.h"

#include "Base/Function.h"
#include "Platform/Linux/Desktop/QtConnection.h"

#include <cstdlib>
#include <string_view>

namespace Platform {
namespace {

constexpr std::uint32_t allWorkspaces = 0xFFFFFFFF;

xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name) {
    const Base::CHandle<xcb_intern_atom_reply_t, std::free> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, name.size(), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

} // namespace

bool XFloatingWindows::canBeTranslucent() const {
    xcb_connection_t* connection = qtConnection();
    // Without an X connection there is no selection to ask about, and translucency is taken as
    // given.
    if (!connection) {
        return true;
    }
    // A compositing manager owns this selection for as long as it runs; the final 0 is the
    // screen's number.
    const auto request = xcb_get_selection_owner(connection, atomNamed(connection, "_NET_WM_CM_S0"));
    const Base::CHandle<xcb_get_selection_owner_reply_t, std::free> compositor(
        xcb_get_selection_owner_reply(connection, request, nullptr));
    return compositor && compositor->owner != XCB_NONE;
}

void XFloatingWindows::joinAllWorkspaces(std::uintptr_t window) {
    if (xcb_connection_t* connection = qtConnection()) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atomNamed(connection, "_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &allWorkspaces);
    }
}

} // namespace Platform

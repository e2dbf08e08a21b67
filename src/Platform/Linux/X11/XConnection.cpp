#include "Platform/Linux/X11/XConnection.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Platform {

XConnection::XConnection(const std::string& displayName) {
    int screenNumber = 0;
    connection_.reset(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
    if (isBroken()) {
        throw std::runtime_error("The X display cannot be opened");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(get()));
    for (int index = 0; index < screenNumber; ++index) {
        xcb_screen_next(&screens);
    }
    screen_ = screens.data;
}

const xcb_query_extension_reply_t* XConnection::extension(xcb_extension_t& extension) const {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(get(), &extension);
    return data != nullptr && data->present ? data : nullptr;
}

bool XConnection::succeeded(xcb_void_cookie_t cookie) const {
    const XReply<xcb_generic_error_t> error(xcb_request_check(get(), cookie));
    return !error && !isBroken();
}

xcb_atom_t XConnection::atom(std::string_view name) const {
    const auto reply = call(xcb_intern_atom, xcb_intern_atom_reply, false, name.size(), name.data());
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::string> XConnection::property(xcb_window_t window, xcb_atom_t name) const {
    constexpr std::uint32_t allWords = std::numeric_limits<std::uint32_t>::max() / 4;
    const auto reply =
        call(xcb_get_property, xcb_get_property_reply, false, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, allWords);
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

std::optional<std::uint32_t> XConnection::numberProperty(xcb_window_t window, xcb_atom_t name) const {
    std::uint32_t number = 0;
    const std::optional<std::string> value = property(window, name);
    if (!value || value->size() < sizeof number) {
        return std::nullopt;
    }
    std::memcpy(&number, value->data(), sizeof number);
    return number;
}

void XConnection::sync() const {
    [[maybe_unused]] const auto reply = call(xcb_get_input_focus, xcb_get_input_focus_reply);
}

void XConnection::dispatchEvents(const std::function<void(const xcb_generic_event_t&)>& handle) const {
    while (const XReply<xcb_generic_event_t> event{xcb_poll_for_event(get())}) {
        handle(*event);
    }
}

} // namespace Platform

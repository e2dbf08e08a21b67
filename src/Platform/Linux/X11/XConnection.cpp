#include "Platform/Linux/X11/XConnection.h"

#include <sys/ioctl.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace Platform {
namespace {

// What the connection keeps: 16 KiB of requests on their way out, and 4 KiB of what came in.
constexpr std::size_t outgoingBufferSize = 16'384;
// The server answers at once; this is only lest one that stops answering hold the caller for ever.
constexpr auto wholeAnswerTimeout = 1s;

} // namespace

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

// A request goes into the outgoing buffer from its start once the buffer has been sent, if it fits whole: one that
// fills it exactly replaces all that was there. Its answer, as long as both buffers together, replaces what came in,
// provided that it has come whole before the connection reads it: of an answer still on its way, the connection takes
// only what is there into its buffer and reads the rest past it.
void XConnection::overwriteBuffers(xcb_window_t window, xcb_atom_t scratch) const {
    static const std::string blank(outgoingBufferSize - sizeof(xcb_change_property_request_t), '\0');
    flush();
    xcb_change_property(get(), XCB_PROP_MODE_REPLACE, window, scratch, XCB_ATOM_STRING, 8, blank.size(), blank.data());
    const xcb_get_property_cookie_t answer =
        xcb_get_property(get(), /*delete=*/true, window, scratch, XCB_GET_PROPERTY_TYPE_ANY, 0, blank.size() / 4);
    flush();
    const auto deadline = Base::ContinuousClock::now() + wholeAnswerTimeout;
    for (int waiting = 0; ::ioctl(descriptor(), FIONREAD, &waiting) == 0 &&
                          static_cast<std::size_t>(waiting) < sizeof(xcb_get_property_reply_t) + blank.size() &&
                          !isBroken() && Base::ContinuousClock::now() < deadline;) {
        std::this_thread::sleep_for(1ms);
    }
    std::free(xcb_get_property_reply(get(), answer, nullptr));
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

#pragma once

#include "Base/EventLoop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace Platform {

/// Owns a reply, an event or an error from XCB. Null when the request failed.
template <typename T>
using XReply = Base::CHandle<T, std::free>;

/// One connection to an X server. Requests may come from any thread; each back end opens its own, so that it has the
/// events to itself.
class XConnection {
public:
    /// An empty name means $DISPLAY. Throws `std::runtime_error` when the server cannot be reached.
    explicit XConnection(const std::string& displayName);

    [[nodiscard]] xcb_connection_t* get() const { return connection_.get(); }
    [[nodiscard]] const xcb_screen_t& screen() const { return *screen_; }
    [[nodiscard]] xcb_window_t root() const { return screen_->root; }
    [[nodiscard]] bool isBroken() const { return xcb_connection_has_error(get()) != 0; }

    /// Null when the server lacks the extension. A request of a missing extension would end the connection.
    [[nodiscard]] const xcb_query_extension_reply_t* extension(xcb_extension_t& extension) const;

    /// Sends a request and waits for its reply: `x.call(xcb_get_geometry, xcb_get_geometry_reply, window)`.
    template <typename Request, typename Reply, typename Cookie, typename... Args>
    [[nodiscard]] XReply<Reply> call(Request request, Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                                     Args... args) const {
        xcb_generic_error_t* error = nullptr;
        XReply<Reply> result(reply(get(), request(get(), args...), &error));
        std::free(error);
        return result;
    }

    /// Waits for a `_checked` request and answers whether the server accepted it.
    [[nodiscard]] bool succeeded(xcb_void_cookie_t cookie) const;

    [[nodiscard]] xcb_atom_t atom(std::string_view name) const;

    /// The value of a property of any type; nothing when it is not set.
    [[nodiscard]] std::optional<std::string> property(xcb_window_t window, xcb_atom_t name) const;
    /// The first item of a 32-bit property.
    [[nodiscard]] std::optional<std::uint32_t> numberProperty(xcb_window_t window, xcb_atom_t name) const;

    /// Overwrites with harmless bytes what the connection keeps of the requests that it sent and of the answers that
    /// it received last, in buffers that it never clears, where a text that went to or came from another program would
    /// stay. Waits for the server. Uses the property `scratch` of `window`, which must be ours.
    void overwriteBuffers(xcb_window_t window, xcb_atom_t scratch) const;

    void flush() const { xcb_flush(get()); }
    /// Returns once the server has carried out every request sent so far.
    void sync() const;

    /// Hands `handle` every event that has arrived. Waiting for a reply takes events off the socket too, so a watcher
    /// of `descriptor` also calls this after its own round trips.
    void dispatchEvents(const std::function<void(const xcb_generic_event_t&)>& handle) const;
    [[nodiscard]] int descriptor() const { return xcb_get_file_descriptor(get()); }

private:
    Base::CHandle<xcb_connection_t, xcb_disconnect> connection_;
    const xcb_screen_t* screen_ = nullptr;
};

/// The event's type, without the bit that marks it as sent by a client.
[[nodiscard]] inline std::uint8_t eventType(const xcb_generic_event_t& event) {
    return event.response_type & 0x7f;
}

} // namespace Platform

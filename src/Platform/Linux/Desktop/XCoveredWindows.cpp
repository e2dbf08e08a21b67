/*
 * Keeps a set of the windows that the X server last reported as fully obscured, and answers from
 * it. The first question about a window selects its visibility events; from then on a native event
 * filter turns what Qt reads into changes of that set. The first answer for a window is therefore
 * "not covered" until an event has come in.
 */
#include "Platform/Linux/Desktop/XCoveredWindows.h"

#include "Base/Function.h"
#include "Platform/Linux/Desktop/QtConnection.h"
#include "Platform/Linux/X11/XItems.h"

#include <QAbstractNativeEventFilter>

#include <cstdlib>

namespace Platform {
namespace {

/// Adds the visibility events to those that Qt chose, which the server keeps for each client and window.
void watchVisibility(xcb_connection_t* connection, xcb_window_t window) {
    const Base::CHandle<xcb_get_window_attributes_reply_t, std::free> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) {
        return;
    }
    // The server replaces this client's whole mask for the window, so the events already chosen
    // have to be sent again; visibility alone would cut Qt off from the window's other events.
    const std::uint32_t events = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);
}

} // namespace

/// Sees every event that Qt reads, on the main thread, and lets Qt handle each all the same.
class XCoveredWindows::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(XCoveredWindows& owner) : owner_(owner) { qGuiApp->installNativeEventFilter(this); }
    ~Filter() override {
        // The application object may be gone first, and its filters with it.
        if (qGuiApp) {
            qGuiApp->removeNativeEventFilter(this);
        }
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto& event = *static_cast<const xcb_generic_event_t*>(message);
        if (const auto* visibility = eventAs<xcb_visibility_notify_event_t>(event, XCB_VISIBILITY_NOTIFY)) {
            // A window that is partly obscured still counts as seen.
            owner_.setCovered(visibility->window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
        } else if (const auto* exposure = eventAs<xcb_expose_event_t>(event, XCB_EXPOSE)) {
            owner_.setCovered(exposure->window, false);
        } else if (const auto* unmapping = eventAs<xcb_unmap_notify_event_t>(event, XCB_UNMAP_NOTIFY)) {
            // Unmapping brings no visibility event, so a window hidden while fully obscured would
            // otherwise stay in the set.
            owner_.setCovered(unmapping->window, false);
        } else if (const auto* destruction = eventAs<xcb_destroy_notify_event_t>(event, XCB_DESTROY_NOTIFY)) {
            owner_.forget(destruction->window);
        }
        return false;
    }

private:
    XCoveredWindows& owner_;
};

XCoveredWindows::XCoveredWindows() {
    if (qtConnection()) {
        filter_ = std::make_unique<Filter>(*this);
    }
}

// The filter is the last member and so is destroyed first, before the sets that its events change.
XCoveredWindows::~XCoveredWindows() = default;

bool XCoveredWindows::isCovered(std::uintptr_t window) const {
    const auto id = static_cast<std::uint32_t>(window);
    // The insertion succeeds once for each id, so later questions cost no round trip to the
    // server.
    if (filter_ && id != XCB_NONE && watched_.insert(id).second) {
        watchVisibility(qtConnection(), id);
    }
    return covered_->contains(id);
}

void XCoveredWindows::setCovered(std::uint32_t window, bool isCovered) {
    covered_.update([&](std::set<std::uint32_t>& covered) {
        if (isCovered) {
            covered.insert(window);
        } else {
            covered.erase(window);
        }
    });
}

void XCoveredWindows::forget(std::uint32_t window) {
    setCovered(window, false);
    // The number can be given to a new window, whose events then have to be selected afresh.
    watched_.erase(window);
}

} // namespace Platform

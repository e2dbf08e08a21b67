#include "Platform/Linux/Input/XWindowManager.h"

#include "Platform/Linux/X11/XItems.h"

#include <poll.h>

#include <algorithm>

namespace Platform {
namespace {

constexpr std::uint32_t toWindowManager = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;

constexpr auto pingTimeout = 3s;
constexpr auto graceWithoutPing = 100ms;
// A program that has read a key may still be passing it through its input method.
constexpr auto graceAfterPing = 10ms;

} // namespace

bool XWindowManager::perform(DesktopAction action) const {
    switch (action) {
    case DesktopAction::toggleShowDesktop: return toggleShowDesktop();
    case DesktopAction::previousWorkspace: return stepWorkspace(-1);
    case DesktopAction::nextWorkspace: return stepWorkspace(1);
    case DesktopAction::toggleOverview:
    case DesktopAction::toggleNotificationList: break; // The conventions have neither.
    }
    return false;
}

void XWindowManager::waitForFocusedProgram() const {
    const std::optional<xcb_window_t> window = focusedWindowThatAnswers();
    if (window) {
        ping(*window);
    }
    std::this_thread::sleep_for(window ? graceAfterPing : graceWithoutPing);
}

bool XWindowManager::toggleShowDesktop() const {
    const xcb_atom_t showing = x_.atom("_NET_SHOWING_DESKTOP");
    if (std::ranges::count(items32(x_.property(x_.root(), x_.atom("_NET_SUPPORTED"))), showing) == 0) {
        return false;
    }
    const bool isShowing = x_.numberProperty(x_.root(), showing).value_or(0) != 0;
    send(x_.root(), toWindowManager, showing, {.data32 = {isShowing ? 0U : 1U}});
    return true;
}

bool XWindowManager::stepWorkspace(int step) const {
    const xcb_atom_t currentDesktop = x_.atom("_NET_CURRENT_DESKTOP");
    const auto current = x_.numberProperty(x_.root(), currentDesktop);
    const auto count = x_.numberProperty(x_.root(), x_.atom("_NET_NUMBER_OF_DESKTOPS"));
    if (!current || !count) {
        return false;
    }
    if (const std::int64_t target = std::int64_t{*current} + step; target >= 0 && target < *count) {
        send(x_.root(), toWindowManager, currentDesktop, {.data32 = {static_cast<std::uint32_t>(target)}});
    }
    return true;
}

// The focus may be on a child of the window that lists the protocols.
std::optional<xcb_window_t> XWindowManager::focusedWindowThatAnswers() const {
    const xcb_atom_t protocols = x_.atom("WM_PROTOCOLS");
    const xcb_atom_t pingProtocol = x_.atom("_NET_WM_PING");
    const auto focus = x_.call(xcb_get_input_focus, xcb_get_input_focus_reply);
    xcb_window_t window = focus ? focus->focus : XCB_NONE;
    while (window > XCB_INPUT_FOCUS_POINTER_ROOT && window != x_.root()) {
        if (std::ranges::count(items32(x_.property(window, protocols)), pingProtocol) > 0) {
            return window;
        }
        const auto tree = x_.call(xcb_query_tree, xcb_query_tree_reply, window);
        window = tree ? tree->parent : XCB_NONE;
    }
    return std::nullopt;
}

// The ping queues behind the input, and the program returns it to the root window.
void XWindowManager::ping(xcb_window_t window) const {
    const auto listenAtRoot = [&](std::uint32_t mask) {
        xcb_change_window_attributes(x_.get(), x_.root(), XCB_CW_EVENT_MASK, &mask);
    };
    const xcb_atom_t protocol = x_.atom("_NET_WM_PING");
    const xcb_timestamp_t stamp = serverTime(); // Programs set their own idea of the time by it.
    const auto start = Base::UptimeClock::now();

    // The conventions address the answer to the first of these, and Qt to the second.
    listenAtRoot(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    send(window, XCB_EVENT_MASK_NO_EVENT, x_.atom("WM_PROTOCOLS"), {.data32 = {protocol, stamp, window}});
    x_.flush();

    bool isAnswered = false;
    const auto look = [&](const xcb_generic_event_t& event) {
        const auto* message = eventAs<xcb_client_message_event_t>(event, XCB_CLIENT_MESSAGE);
        isAnswered |= message && message->data.data32[0] == protocol && message->data.data32[1] == stamp;
    };
    while (!isAnswered && !x_.isBroken() && Base::UptimeClock::now() < start + pingTimeout) {
        pollfd readable{.fd = x_.descriptor(), .events = POLLIN};
        ::poll(&readable, 1, /*milliseconds=*/10);
        x_.dispatchEvents(look);
    }
    listenAtRoot(XCB_EVENT_MASK_NO_EVENT);
}

// The server tells the time only in events.
xcb_timestamp_t XWindowManager::serverTime() const {
    const xcb_window_t window = createHiddenWindow(x_);
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_destroy_window(x_.get(), window);
    x_.sync();
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    x_.dispatchEvents([&](const xcb_generic_event_t& event) {
        if (const auto* change = eventAs<xcb_property_notify_event_t>(event, XCB_PROPERTY_NOTIFY)) {
            time = change->time;
        }
    });
    return time;
}

void XWindowManager::send(xcb_window_t window, std::uint32_t eventMask, xcb_atom_t type,
                          xcb_client_message_data_t data) const {
    sendEvent(x_, window, eventMask,
              xcb_client_message_event_t{
                  .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = window, .type = type, .data = data});
}

} // namespace Platform

#pragma once

#include "Platform/InputSink.h"
#include "Platform/Linux/X11/XConnection.h"

namespace Platform {

/// What input needs of the window manager's conventions (EWMH). Used on the thread that takes the connection's events.
class XWindowManager {
public:
    explicit XWindowManager(const XConnection& x) : x_(x) {}

    /// Answers false when the window manager does not offer the action.
    [[nodiscard]] bool perform(DesktopAction action) const;

    /// Blocks until the focused program has read the input sent so far. One that answers pings says when it has; any
    /// other is given a moment.
    void waitForFocusedProgram() const;

private:
    [[nodiscard]] bool toggleShowDesktop() const;
    [[nodiscard]] bool stepWorkspace(int step) const;

    [[nodiscard]] std::optional<xcb_window_t> focusedWindowThatAnswers() const;
    void ping(xcb_window_t window) const;
    [[nodiscard]] xcb_timestamp_t serverTime() const;

    void send(xcb_window_t window, std::uint32_t eventMask, xcb_atom_t type, xcb_client_message_data_t data) const;

    const XConnection& x_;
};

} // namespace Platform

#pragma once

#include "Base/Crypto.h"
#include "Base/Future.h"
#include "Platform/Linux/X11/XConnection.h"

namespace Platform {

/// Fetches a selection from its owner, at once or in increments, without ever waiting for it. Clipboard thread only.
class XSelectionReader {
public:
    /// What came, which may be a secret: it is wiped wherever it ends, also in a result that nobody took, as when
    /// the reader stopped waiting while the owner answered.
    struct Data {
        Data() = default;
        Data(Data&&) noexcept = default;
        Data& operator=(Data&&) noexcept = default;
        ~Data() { Base::wipe(bytes); }

        xcb_atom_t type = XCB_NONE;
        std::string bytes;
    };
    /// Nothing when the owner refuses, sends too much or takes too long.
    using Result = Base::Future<std::optional<Data>>;

    XSelectionReader(Base::Executor& executor, const XConnection& x, xcb_atom_t selection, Base::Duration timeout);

    void read(xcb_atom_t target, std::size_t maxBytes, const Result& result);
    void handle(const xcb_generic_event_t& event);

private:
    struct Transfer {
        Result result;
        std::size_t maxBytes = 0;
        Data data;
        bool isIncremental = false;
        /// Some of the owner's bytes have come.
        bool hasReceived = false;
        Base::Hold deadline;
    };

    void receive(xcb_window_t window, Transfer& transfer);
    /// Hands over what came if `isComplete`, and nothing otherwise.
    void end(xcb_window_t window, bool isComplete = false);

    Base::Executor& executor_;
    const XConnection& x_;
    xcb_atom_t selection_;
    xcb_atom_t property_;
    xcb_atom_t incremental_;
    /// Where the connection's buffers are overwritten.
    xcb_atom_t blank_;
    Base::Duration timeout_;
    /// Each has a window of its own, so that a late answer cannot be taken for another's.
    std::map<xcb_window_t, Transfer> transfers_;
};

} // namespace Platform

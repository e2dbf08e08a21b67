#pragma once

#include "Platform/Clipboard.h"
#include "Platform/Linux/X11/XConnection.h"

namespace Platform {

/// The target by which this desktop's password managers mark a secret.
constexpr std::string_view passwordManagerHint = "x-kde-passwordManagerHint";

/// Holds our text while we own a selection, and hands it to the programs that paste. Clipboard thread only.
class XSelectionOwner {
public:
    XSelectionOwner(Base::Executor& executor, const XConnection& x, xcb_atom_t selection);

    [[nodiscard]] xcb_window_t window() const { return window_; }

    /// Takes the selection.
    void offer(std::string text, Clipboard::Visibility visibility);
    /// The server's time at which it did.
    void setOwnedSince(xcb_timestamp_t time) { ownedSince_ = time; }
    /// Offers nothing from now on.
    void withdraw() { offers_.clear(); }

    void handle(const xcb_generic_event_t& event);

private:
    struct Offer {
        xcb_atom_t target;
        std::shared_ptr<const std::string> bytes;
    };

    /// A window and a property of it.
    using Destination = std::pair<xcb_window_t, xcb_atom_t>;

    struct Transfer {
        Offer offer;
        std::size_t sent = 0;
        Base::Hold deadline;
    };

    void answer(const xcb_selection_request_event_t& request);
    [[nodiscard]] bool deliver(xcb_atom_t target, Destination destination);
    void beginTransfer(const Offer& offer, Destination destination);
    void continueTransfer(Destination destination);
    void put(Destination destination, xcb_atom_t type, std::string_view bytes);
    void put(Destination destination, xcb_atom_t type, const std::vector<std::uint32_t>& items);

    Base::Executor& executor_;
    const XConnection& x_;
    xcb_atom_t selection_;
    xcb_atom_t targets_;
    xcb_atom_t timestamp_;
    /// Where the connection's buffers are overwritten.
    xcb_atom_t blank_;
    xcb_window_t window_;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    std::vector<Offer> offers_;
    std::map<Destination, Transfer> transfers_;
};

} // namespace Platform

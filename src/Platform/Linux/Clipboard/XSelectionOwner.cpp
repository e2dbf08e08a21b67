/*
 * Answers other programs' requests for the text that it holds under several target atoms. An offer
 * fills that table and then claims the selection. A request is looked up in the table, its bytes
 * are put into a property of the requestor's window, and a notification names that property, or
 * none on refusal. Text longer than one piece goes by the INCR protocol, driven by the receiver's
 * deletions of the property. Transfers share ownership of their bytes, so a new offer or a
 * withdrawal does not cut them short.
 */
#include "Platform/Linux/Clipboard/XSelectionOwner.h"

#include "Base/Crypto.h"
#include "Base/Text.h"
#include "Platform/Linux/X11/XItems.h"

#include <algorithm>

namespace Platform {
namespace {

// Well below the smallest limit that a server puts on a request. Longer text goes in pieces.
constexpr std::size_t pieceLength = 65'536;
// Counts for a transfer as a whole: the timer is set once, and no piece renews it.
constexpr auto transferLifetime = 60s;

/// Nothing when `text` has a character beyond Latin-1.
std::optional<std::string> toLatin1(std::string_view text) {
    std::u32string scalars = Base::scalars(text);
    std::optional<std::string> latin1;
    // U+00E9 fits into one byte, while a single U+20AC, the euro sign, rules out Latin-1 for the
    // whole text.
    if (std::ranges::none_of(scalars, [](char32_t scalar) { return scalar > 0xFF; })) {
        latin1 = Base::secretStorage(scalars.size());
        // One by one, since appending another string's range goes by way of a copy that is given back unwiped.
        for (const char32_t scalar : scalars) {
            latin1->push_back(static_cast<char>(scalar));
        }
    }
    // The decoded characters are a full copy of the text, so they are wiped whether or not it
    // fitted.
    Base::wipe({reinterpret_cast<char*>(scalars.data()), scalars.size() * sizeof(char32_t)});
    return latin1;
}

/// What we offer may be a secret, and goes with the last transfer of it.
std::shared_ptr<const std::string> heldForPasting(std::string bytes) {
    // The string itself is not const, so the deleter may cast that away to wipe it.
    return {new std::string(std::move(bytes)), [](const std::string* held) {
                Base::wipe(*const_cast<std::string*>(held));
                delete held;
            }};
}

} // namespace

XSelectionOwner::XSelectionOwner(Base::Executor& executor, const XConnection& x, xcb_atom_t selection)
    : executor_(executor),
      x_(x),
      selection_(selection),
      targets_(x.atom("TARGETS")),
      timestamp_(x.atom("TIMESTAMP")),
      blank_(x.atom("_CAVUNO_BLANK")),
      window_(createHiddenWindow(x)) {}

void XSelectionOwner::offer(std::string text, Clipboard::Visibility visibility) {
    const auto add = [&](std::initializer_list<std::string_view> targets, std::string bytes) {
        const auto shared = heldForPasting(std::move(bytes));
        for (const std::string_view target : targets) {
            offers_.push_back({x_.atom(target), shared});
        }
    };
    withdraw();
    // Has to come before the next line, which moves the text away.
    std::optional<std::string> latin1 = toLatin1(text);
    add({"UTF8_STRING", "text/plain;charset=utf-8"}, std::move(text));
    if (latin1) {
        add({"STRING"}, std::move(*latin1));
    }
    // Concealed text is offered like any other; these targets only mark it, and a program that
    // ignores them can still paste it.
    if (visibility == Clipboard::Visibility::concealed) {
        add({passwordManagerHint}, "secret");
        add({Clipboard::concealedType, Clipboard::transientType}, "");
    }
    // The server puts its own time in place of this one. `ownedSince_` learns it from the
    // ownership event that follows.
    xcb_set_selection_owner(x_.get(), window_, selection_, XCB_CURRENT_TIME);
}

void XSelectionOwner::handle(const xcb_generic_event_t& event) {
    if (const auto* request = eventAs<xcb_selection_request_event_t>(event, XCB_SELECTION_REQUEST)) {
        answer(*request);
    } else if (const auto* change = eventAs<xcb_property_notify_event_t>(event, XCB_PROPERTY_NOTIFY)) {
        const Destination destination{change->window, change->atom};
        // Our own puts raise the same event with another state, and must not be taken for the
        // receiver asking for more.
        if (change->state == XCB_PROPERTY_DELETE && transfers_.contains(destination)) {
            continueTransfer(destination);
        }
    }
}

void XSelectionOwner::answer(const xcb_selection_request_event_t& request) {
    // The oldest programs name no property and expect the target's name.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    const bool isDelivered = deliver(request.target, {request.requestor, property});
    // Sent after the property is written, since the receiver reads it as soon as it hears of it.
    sendEvent(x_, request.requestor, XCB_EVENT_MASK_NO_EVENT,
              xcb_selection_notify_event_t{.response_type = XCB_SELECTION_NOTIFY,
                                           .time = request.time,
                                           .requestor = request.requestor,
                                           .selection = request.selection,
                                           .target = request.target,
                                           .property = isDelivered ? property : xcb_atom_t{XCB_NONE}});
    // The answers to TARGETS and TIMESTAMP hold none of the text, so they need no overwriting.
    if (isDelivered && std::ranges::find(offers_, request.target, &Offer::target) != offers_.end()) {
        x_.overwriteBuffers(window_, blank_); // What was pasted is ours to hold, not the connection's.
    }
}

bool XSelectionOwner::deliver(xcb_atom_t target, Destination destination) {
    const auto offer = std::ranges::find(offers_, target, &Offer::target);
    if (target == targets_) {
        // These two are not in the table and are listed even after a withdrawal. Plain ASCII text
        // lists five targets, and eight when concealed.
        std::vector<xcb_atom_t> targets{targets_, timestamp_};
        std::ranges::transform(offers_, std::back_inserter(targets), &Offer::target);
        put(destination, XCB_ATOM_ATOM, targets);
    } else if (target == timestamp_) {
        put(destination, XCB_ATOM_INTEGER, std::vector{ownedSince_});
    } else if (offer == offers_.end()) {
        // 65,536 bytes still go in one put; one byte more starts a transfer.
        return false;
    } else if (offer->bytes->size() > pieceLength) {
        beginTransfer(*offer, destination);
    } else {
        put(destination, target, *offer->bytes);
    }
    return true;
}

void XSelectionOwner::beginTransfer(const Offer& offer, Destination destination) {
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asks to be told of property changes on the receiver's window. It comes before the put, or
    // the first deletion could be missed and the transfer would stall.
    xcb_change_window_attributes(x_.get(), destination.first, XCB_CW_EVENT_MASK, &events);
    put(destination, x_.atom("INCR"), std::vector{static_cast<std::uint32_t>(offer.bytes->size())});
    // A new request for the same window and property replaces an unfinished transfer and starts
    // from the first byte.
    transfers_[destination] = {.offer = offer, .deadline = executor_.postAfter(transferLifetime, [this, destination] {
                                   transfers_.erase(destination);
                               })};
}

// The receiver asks for each piece by deleting the last, and an empty piece is the end.
void XSelectionOwner::continueTransfer(Destination destination) {
    Transfer& transfer = transfers_.at(destination);
    // 150,000 bytes go as 65,536, 65,536 and 18,928. The fourth deletion finds `sent` equal to the
    // length, for which `substr` gives an empty piece rather than throwing.
    const std::string_view piece = std::string_view(*transfer.offer.bytes).substr(transfer.sent, pieceLength);
    put(destination, transfer.offer.target, piece);
    x_.overwriteBuffers(window_, blank_);
    transfer.sent += piece.size();
    if (piece.empty()) {
        // Comes last, as `transfer` and `piece` both refer to what this destroys.
        transfers_.erase(destination);
    }
}

void XSelectionOwner::put(Destination destination, xcb_atom_t type, std::string_view bytes) {
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, destination.first, destination.second, type, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

// With format 32 the length counts items, not bytes: five targets are passed as 5, though they
// take 20 bytes.
void XSelectionOwner::put(Destination destination, xcb_atom_t type, const std::vector<std::uint32_t>& items) {
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, destination.first, destination.second, type, 32,
                        static_cast<std::uint32_t>(items.size()), items.data());
}

} // namespace Platform

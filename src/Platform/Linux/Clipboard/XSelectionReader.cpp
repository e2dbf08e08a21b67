#include "Platform/Linux/Clipboard/XSelectionReader.h"

#include "Base/Crypto.h"
#include "Platform/Linux/X11/XItems.h"

#include <algorithm>

namespace Platform {
namespace {

// A transfer that we have given up on is still seen through. A simple owner would otherwise wait for us for ever, or
// die of writing to a window that is gone, and the user would lose what they had copied.
constexpr auto abandonedLifetime = 60s;

// What arrives may be a secret, so a buffer that has to grow leaves no copy behind in the memory it gives back, and
// none is ever so short that moving it would leave one.
void append(std::string& bytes, std::string_view piece) {
    if (bytes.size() + piece.size() > bytes.capacity() || bytes.capacity() < Base::secretStorage(0).capacity()) {
        std::string grown = Base::secretStorage(std::max(bytes.size() + piece.size(), 2 * bytes.capacity()));
        grown += bytes;
        Base::wipe(bytes);
        bytes = std::move(grown);
    }
    bytes += piece;
}

} // namespace

XSelectionReader::XSelectionReader(Base::Executor& executor, const XConnection& x, xcb_atom_t selection,
                                   Base::Duration timeout)
    : executor_(executor),
      x_(x),
      selection_(selection),
      property_(x.atom("_CAVUNO_SELECTION")),
      incremental_(x.atom("INCR")),
      blank_(x.atom("_CAVUNO_BLANK")),
      timeout_(timeout) {}

void XSelectionReader::read(xcb_atom_t target, std::size_t maxBytes, const Result& result) {
    const xcb_window_t window = createHiddenWindow(x_);
    xcb_convert_selection(x_.get(), window, selection_, target, property_, XCB_CURRENT_TIME);
    Base::Hold deadline = executor_.postAfter(timeout_, [this, window] {
        Transfer& transfer = transfers_.at(window);
        transfer.result.resolve(std::nullopt);
        transfer.deadline = executor_.postAfter(abandonedLifetime, [this, window] { end(window); });
    });
    if (!transfers_.try_emplace(window, Transfer{result, maxBytes, {}, false, false, std::move(deadline)}).second) {
        result.resolve(std::nullopt); // A broken connection gives out the same window again and again.
    }
}

void XSelectionReader::handle(const xcb_generic_event_t& event) {
    if (const auto* answer = eventAs<xcb_selection_notify_event_t>(event, XCB_SELECTION_NOTIFY)) {
        const auto transfer = transfers_.find(answer->requestor);
        if (transfer == transfers_.end() || transfer->second.isIncremental) {
            return;
        }
        if (answer->property == XCB_NONE) {
            end(answer->requestor);
        } else {
            receive(answer->requestor, transfer->second);
        }
    } else if (const auto* change = eventAs<xcb_property_notify_event_t>(event, XCB_PROPERTY_NOTIFY)) {
        const auto transfer = transfers_.find(change->window);
        if (transfer != transfers_.end() && transfer->second.isIncremental && change->atom == property_ &&
            change->state == XCB_PROPERTY_NEW_VALUE) {
            receive(change->window, transfer->second);
        }
    }
}

void XSelectionReader::receive(xcb_window_t window, Transfer& transfer) {
    const std::size_t room = transfer.result.isSettled() ? 0 : transfer.maxBytes - transfer.data.bytes.size();
    const auto words = static_cast<std::uint32_t>(std::min<std::size_t>(room / 4 + 1, UINT32_MAX / 4));
    const auto piece = x_.call(xcb_get_property, xcb_get_property_reply, /*delete=*/false, window, property_,
                               XCB_GET_PROPERTY_TYPE_ANY, 0, words);
    if (!piece || piece->type == XCB_NONE) {
        end(window);
        return;
    }
    transfer.hasReceived = true;
    xcb_delete_property(x_.get(), window, property_); // Which asks for the next piece.
    if (piece->type == incremental_) {
        transfer.isIncremental = true;
        return;
    }

    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(piece.get()));
    if (length + piece->bytes_after > room) {
        transfer.result.resolve(std::nullopt);
    } else if (length > 0) {
        transfer.data.type = piece->type;
        append(transfer.data.bytes, {static_cast<const char*>(xcb_get_property_value(piece.get())), length});
    }
    Base::wipe({static_cast<char*>(xcb_get_property_value(piece.get())), length});
    if (!transfer.isIncremental || length == 0) {
        end(window, /*isComplete=*/true);
    }
}

void XSelectionReader::end(xcb_window_t window, bool isComplete) {
    Transfer transfer = std::move(transfers_.extract(window).mapped());
    // Before the result is known, since whoever gets it may wipe it and count on its being the last copy.
    if (transfer.hasReceived) {
        x_.overwriteBuffers(window, blank_);
    }
    // Once given up on, what came is wiped with the transfer: moved into a result that is settled already, it would be
    // freed as it stands.
    if (isComplete && !transfer.result.isSettled()) {
        transfer.result.resolve(std::move(transfer.data));
    }
    transfer.result.resolve(std::nullopt);
    Base::wipe(transfer.data.bytes);
    xcb_destroy_window(x_.get(), window);
}

} // namespace Platform

/*
 * Carries clipboard calls from other threads to an X connection that is worked on a thread of its
 * own. Each call posts a job there, and what a read finds comes back through a future. The change
 * count, the tally of unconfirmed writes and the flag for our own text are shared between the
 * threads under one mutex. A write counts at once; the server's ownership events later confirm it
 * or report another program's copy. When the connection cannot be set up, `selection_` stays null,
 * jobs are dropped and reads give nothing.
 */
#include "Platform/Linux/Clipboard/XClipboard.h"

#include "Base/Crypto.h"
#include "Base/Log.h"
#include "Base/Text.h"
#include "Platform/Linux/Clipboard/XSelectionOwner.h"
#include "Platform/Linux/X11/XItems.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <stdexcept>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "session"};

// Limits the answer to TARGETS: 1024 atoms of 4 bytes make 4096 bytes.
constexpr std::size_t maxTargets = 1024;

// Best first.
constexpr std::array<std::string_view, 3> textTargets{"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};

// Straight into UTF-8, since the text may be a secret that no other copy should hold.
std::string fromLatin1(std::string_view bytes) {
    // A byte becomes at most two in UTF-8, so the string does not outgrow this room and leave an
    // old buffer behind.
    std::string text = Base::secretStorage(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // 0xE9, an e with an acute accent, becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::vector<std::string> atomNames(const XConnection& x, const std::vector<xcb_atom_t>& atoms) {
    std::vector<std::string> names;
    // An atom that gets no reply is skipped, so the names may be fewer than the atoms and need not
    // match them by index.
    for (const xcb_atom_t atom : atoms) {
        if (const auto reply = x.call(xcb_get_atom_name, xcb_get_atom_name_reply, atom)) {
            names.emplace_back(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        }
    }
    return names;
}

} // namespace

// The order of the members matters: the connection comes first because the owner and the reader
// refer to it, and the watch on its descriptor comes last so that it goes first.
struct XClipboard::Selection {
    Selection(Base::Executor& executor, const std::string& displayName, Base::Duration readTimeout)
        : x(displayName), name(x.atom("CLIPBOARD")), owner(executor, x, name), reader(executor, x, name, readTimeout) {
        const auto* fixes = x.extension(xcb_xfixes_id);
        if (!fixes || !x.call(xcb_xfixes_query_version, xcb_xfixes_query_version_reply, 1, 0)) {
            throw std::runtime_error("the X server lacks the XFIXES extension");
        }
        ownerChangeEvent = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        // The events go to the owner's window. An owner that vanishes is reported as well as a new
        // one, so both count as changes.
        xcb_xfixes_select_selection_input(x.get(), owner.window(), name,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        x.sync();
    }

    XConnection x;
    xcb_atom_t name;
    XSelectionOwner owner;
    XSelectionReader reader;
    int ownerChangeEvent = 0;
    Base::Hold watch;
};

XClipboard::XClipboard(const std::string& displayName, Base::Duration readTimeout) {
    try {
        selection_ = std::make_unique<Selection>(thread_, displayName, readTimeout);
    } catch (const std::runtime_error& failure) {
        logger.warning("The clipboard is not available: {}", failure.what());
    }
    post([this] { selection_->watch = thread_.watch(selection_->x.descriptor(), [this] { handleEvents(); }); });
}

XClipboard::~XClipboard() {
    thread_.stop();
}

std::int64_t XClipboard::changeCount() const {
    const std::lock_guard lock(mutex_);
    return changeCount_;
}

Base::Hold XClipboard::watch(Base::Executor& executor, std::function<void()> onChange) {
    auto watcher = std::make_shared<Watcher>(executor, std::move(onChange));
    {
        const std::lock_guard lock(mutex_);
        // There is one watcher at a time: a later call takes the place of an earlier one.
        watcher_ = watcher;
    }
    return Base::Hold([this, watcher] {
        // Notifications that are already posted then find nothing to call. As `onChange` belongs
        // to the executor, the hold has to be released there.
        watcher->onChange = {};
        const std::lock_guard lock(mutex_);
        // An old hold must not remove the watcher that replaced its own.
        if (watcher_ == watcher) {
            watcher_.reset();
        }
    });
}

Base::Task<std::vector<std::string>> XClipboard::types() {
    auto list = co_await read("TARGETS", maxTargets * sizeof(xcb_atom_t));
    if (!list) {
        co_return {};
    }
    const Base::Future<std::vector<std::string>> names;
    // The names are looked up on the clipboard's thread, where the connection is used.
    post([this, names, atoms = items32(std::move(list->bytes))] { names.resolve(atomNames(selection_->x, atoms)); });
    std::vector<std::string> types = co_await names.take();
    if (std::ranges::count(types, passwordManagerHint) > 0) {
        types.emplace_back(concealedType);
    }
    co_return types;
}

Base::Task<std::optional<std::string>> XClipboard::text(std::size_t maxBytes) {
    // Some programs answer any request with whatever they hold, so ask only for what is offered.
    const std::vector<std::string> offered = co_await types();
    // Our order decides, not the owner's: from STRING and UTF8_STRING it picks UTF8_STRING.
    const auto target = std::ranges::find_first_of(textTargets, offered);
    if (target == textTargets.end()) {
        co_return std::nullopt;
    }
    auto data = co_await read(std::string(*target), maxBytes);
    if (!data) {
        co_return std::nullopt;
    }
    // The type of the answer decides how it is decoded, not the target that was asked for.
    std::string text = data->type == XCB_ATOM_STRING ? fromLatin1(data->bytes) : std::move(data->bytes);
    Base::wipe(data->bytes); // What the text was made from, or moved out of.
    // The limit is checked again because Latin-1 can double: with a limit of 10, six accented
    // letters arrive as 6 bytes and become 12.
    if (text.size() > maxBytes || !Base::isValidUTF8(text)) {
        Base::wipe(text);
        co_return std::nullopt;
    }
    co_return text;
}

void XClipboard::write(std::string text, Visibility visibility) {
    // On its way to the clipboard's thread it moves from string to string, each of which would keep a short text.
    std::string held = Base::secretStorage(text.size());
    held += text;
    Base::wipe(text);
    // The lock is kept until the job is posted, so that racing writes reach the clipboard's thread
    // in the order in which they were counted.
    const std::lock_guard lock(mutex_);
    ++changeCount_;
    ++unconfirmedWrites_;
    holdsOurText_ = true;
    counted();
    post(
        [this, text = std::move(held), visibility]() mutable { selection_->owner.offer(std::move(text), visibility); });
}

// We stay the owner, of nothing: giving the selection up could hit what someone has copied this very moment.
void XClipboard::clear() {
    const std::lock_guard lock(mutex_);
    // A second call, or one after another program's copy, changes and counts nothing.
    if (std::exchange(holdsOurText_, false)) {
        ++changeCount_;
        counted();
        post([this] { selection_->owner.withdraw(); });
    }
}

Base::Task<std::optional<XSelectionReader::Data>> XClipboard::read(std::string target, std::size_t maxBytes) {
    if (!selection_) {
        co_return std::nullopt;
    }
    const XSelectionReader::Result result;
    post([this, target, maxBytes, result] { selection_->reader.read(selection_->x.atom(target), maxBytes, result); });
    co_return co_await result.take();
}

void XClipboard::post(Base::Job job) {
    if (selection_) {
        // While waiting for a reply, XCB may queue events that no longer make the descriptor
        // readable. Handling events after every job picks those up, and also flushes the job's
        // requests.
        thread_.post([this, job = std::move(job)] {
            job();
            handleEvents();
        });
    }
}

void XClipboard::handleEvents() {
    const XConnection& x = selection_->x;
    x.flush();
    x.dispatchEvents([&](const xcb_generic_event_t& event) {
        if (const auto* change = eventAs<xcb_xfixes_selection_notify_event_t>(event, selection_->ownerChangeEvent)) {
            ownerChanged(change->owner, change->selection_timestamp);
        }
        selection_->owner.handle(event);
        selection_->reader.handle(event);
        x.flush();
    });
    // The descriptor of a broken connection would stay ready and wake the thread again and again.
    if (x.isBroken()) {
        selection_->watch.release();
    }
}

// After two quick writes the tally is 2. Our window's first event lowers it to 1, a foreign copy
// seen then is not counted, and our second event lowers it to 0. From then on a foreign copy
// raises the count and drops our text.
void XClipboard::ownerChanged(xcb_window_t owner, xcb_timestamp_t time) {
    const std::lock_guard lock(mutex_);
    if (owner == selection_->owner.window()) {
        selection_->owner.setOwnedSince(time);
        unconfirmedWrites_ = std::max(unconfirmedWrites_ - 1, 0);
    } else if (unconfirmedWrites_ == 0) {
        // Otherwise a write of ours is about to replace it, and counting it would pass that write off as a new copy.
        ++changeCount_;
        holdsOurText_ = false;
        selection_->owner.withdraw();
        counted();
    }
}

void XClipboard::counted() {
    if (watcher_) {
        // Posted rather than called, since the mutex is held here and `onChange` may well ask for
        // `changeCount`, which locks it too.
        watcher_->executor.post([watcher = watcher_] {
            // Calls a copy, because the handler may release its own hold, which empties `onChange`
            // while it runs.
            if (const std::function<void()> onChange = watcher->onChange) {
                onChange();
            }
        });
    }
}

} // namespace Platform

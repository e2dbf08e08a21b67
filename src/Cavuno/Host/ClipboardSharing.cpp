/*
 * Watches the local clipboard in one task, sends new text to the controlling session and applies
 * the text that this session sends. Both directions ask movesText at each transfer, so a change of
 * setting, approval or control counts from the next one on.
 */
#include "Cavuno/Host/ClipboardSharing.h"

namespace Cavuno {
namespace {

constexpr auto pollInterval = 500ms;

} // namespace

void ClipboardSharing::startClipboardWatch() {
    // A running watch is kept when control passes on, since the loop looks up the controlling
    // session on each pass.
    if (!clipboardWatch_.isActive()) {
        clipboard_.restart();
        clipboardWatch_ = Base::spawn(host_.services.executor, watchClipboard());
    }
}

Base::Task<> ClipboardSharing::watchClipboard() {
    while (true) {
        co_await Base::sleepFor(pollInterval);
        if (!movesText(host_.sessions.controlling())) {
            // Moves past what is copied while sharing is off, so that it is not sent as text
            // later.
            clipboard_.skip();
            continue;
        }
        std::optional<std::string> text = co_await clipboard_.poll();
        // No value means that there is nothing to send. An empty string is a value and does go
        // out, as 0 bytes.
        if (!text) {
            continue;
        }
        // Looked up again because the session may have been replaced or have ended during the
        // wait.
        const Session* session = host_.sessions.controlling();
        if (movesText(session)) {
            sessionLogger.notice("Clipboard to client: {} bytes{}", text->size(),
                                 text->empty() ? ", Mac is newer" : "");
            session->send(WimbraKit::Messages::Clipboard{std::move(*text)});
        } else {
            // Sharing stopped while the text was being read, so the viewer is owed the marker in its place.
            clipboard_.restart();
        }
    }
}

void ClipboardSharing::receive(const Session& session, std::string text) {
    // Taken first, as the text is moved away before the log line needs its length.
    const std::size_t length = text.size();
    if (movesText(&session) && clipboard_.apply(std::move(text))) {
        sessionLogger.notice("Clipboard from client: {} bytes", length);
    }
}

bool ClipboardSharing::movesText(const Session* session) const {
    if (!session) {
        return false;
    }
    const WimbraKit::ClipboardPolicy policy{
        .isAdmitted = session->isApproved,
        .sessionVersion = session->protocolVersion,
        .isOn = *host_.state.sharesClipboard,
        .isLive = session->isActive() && !session->isClosed() && host_.sessions.isControlling(*session),
    };
    return policy.movesText();
}

} // namespace Cavuno

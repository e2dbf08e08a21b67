/*
 * Carries out what a viewer asks of its session: the display, video, keyboard layout and sound it
 * wants, and a pause or a return from one. Layout, audio route and video request are kept in the
 * session, so resume can apply the first two again without asking the viewer. Layout and sound are
 * applied only for the session that controls the computer. Changes to capture and streaming go
 * through enqueueSelection instead of being awaited here.
 */
#include "Cavuno/Host/SessionControls.h"

#include "WimbraKit/Input/KeyboardLayout.h"
#include "WimbraKit/Media/AudioRouting.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;

constexpr auto pauseLength = 60s;
constexpr std::uint16_t firstVersionWithVideoRequest = 15;

// The value of the enumerator is the index, so the names must stay in the order of VideoQuality. A
// value of 4 or more makes `at` throw.
std::string_view qualityName(std::optional<VideoQuality> quality) {
    constexpr std::array names{"balanced", "speed", "quality", "text"};
    return quality ? names.at(static_cast<std::size_t>(*quality)) : "-";
}

void expirePause(Session& session) {
    sessionLogger.notice("Pause expired, closing session");
    session.cancel();
}

} // namespace

void SessionControls::selectDisplay(Session& session, std::uint32_t id) {
    session.enqueueSelection(sharing_.selectDisplay(session, id, false));
}

void SessionControls::setVideoRequest(Session& session, const VideoRequest& request) {
    // A session on version 14 keeps the request it had; 15 is the first that gets through.
    if (session.protocolVersion < firstVersionWithVideoRequest) {
        return;
    }
    session.videoRequest = request;
    sessionLogger.notice("Client decodes {}, panel {}×{}, quality {}, {} fps", static_cast<unsigned>(request.codecs),
                         request.panelWidth, request.panelHeight, qualityName(request.quality), request.maxFrameRate);
    // Without a display there is nothing to match yet, and the request just waits in the session.
    if (session.displayID) {
        sharing_.matchResolution(session, *session.displayID);
    }
}

void SessionControls::setKeyboardLayout(Session& session, std::string id) {
    if (id.empty()) {
        session.keyboardLayout.reset();
        host_.control.restoreKeyboardLayout(session.connection);
    } else {
        // Kept even if the session is paused or not in control, since applyKeyboardLayout then
        // returns early and resume calls it again.
        session.keyboardLayout = std::move(id);
    }
    applyKeyboardLayout(session);
}

// The reply names the layout that is in effect for the viewer, or none.
void SessionControls::applyKeyboardLayout(const Session& session) {
    if (!host_.sessions.isControlling(session) || !session.isActive()) {
        return;
    }
    Messages::KeyboardLayout reply;
    if (const std::optional<std::string>& wanted = session.keyboardLayout) {
        if (host_.control.switchKeyboardLayout(*wanted, session.connection)) {
            host_.state.keyboardLayoutNotice = std::nullopt;
            reply.id = *wanted;
        } else {
            // The reply still goes out after a failed switch, but without this identifier.
            host_.state.keyboardLayoutNotice = KeyboardLayout::installHint(*wanted);
        }
    }
    session.send(std::move(reply));
}

void SessionControls::applyAudioRoute(Session& session) {
    if (!host_.sessions.isControlling(session)) {
        return;
    }
    // A paused session counts as one that plays on the computer, but its own choice stays in
    // audioRoute for resume.
    const AudioRoute route = session.isActive() ? session.audioRoute : AudioRoute::mac;
    if (!mutesMac(route)) {
        host_.control.restoreOutputMute(session.connection);
    }
    session.enqueueSelection(sharing_.applyAudioCapture(session, route));
}

void SessionControls::pause(Session& session) {
    const Base::Instant deadline = host_.services.executor.now() + pauseLength;
    // Set before applyAudioRoute runs below, because that asks whether the session is active.
    session.pauseExpiry = host_.services.executor.postAt(deadline, [&session] { expirePause(session); });
    host_.control.pause(session.connection, session.displayID, deadline);

    session.input.releaseAll();
    // Only the computer's layout goes back; session.keyboardLayout stays, so that resume can
    // switch to it again.
    host_.control.restoreKeyboardLayout(session.connection);
    host_.control.restoreDisplayMode(session.connection);
    applyAudioRoute(session);
    if (host_.sessions.isControlling(session)) {
        host_.state.isPaused = true;
    }
    sessionLogger.notice("Paused {}", session.loggedName());
    session.enqueueSelection(session.stopStreamer());
}

void SessionControls::resume(Session& session) {
    if (!session.isPaused()) {
        return;
    }
    // Given up before the layout and the sound are applied, as both depend on the session being
    // active again.
    session.pauseExpiry.release();
    host_.control.resume(session.connection);
    if (host_.sessions.isControlling(session)) {
        host_.state.isPaused = false;
    }
    sessionLogger.notice("Resumed {}", session.loggedName());

    applyKeyboardLayout(session);
    applyAudioRoute(session);
    session.enqueueSelection(takeUpDisplay(session));
}

// Which display that is shows only now: a selection may still have been under way when the viewer paused and resumed.
Base::Task<> SessionControls::takeUpDisplay(Session& session) {
    if (session.displayID) {
        co_await sharing_.selectDisplay(session, *session.displayID, false);
    }
}

} // namespace Cavuno

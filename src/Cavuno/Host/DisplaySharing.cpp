/*
 * Starts, replaces and ends a session's screen capture, and keeps the computer's sound and display
 * mode in step with it. A selection stops the old streamer, checks the session, the permission and
 * the display, and then starts a new one; displayID is set only after that start has succeeded.
 * When a capture fails to start or breaks, a session that is still open gets a new display list to
 * choose from. Reports from the capture's own threads come back through the session's selection
 * queue. Only the controlling session may mute the computer or switch its display mode.
 */
#include "Cavuno/Host/DisplaySharing.h"

#include "Base/Strings.h"
#include "Cavuno/Host/AttachedDisplays.h"
#include "Cavuno/Media/DisplayStreamer.h"
#include "Platform/ScreenCapture.h"
#include "Platform/SoundCapture.h"
#include "WimbraKit/Media/AudioRouting.h"

namespace Cavuno {

using namespace WimbraKit;

Base::Task<> DisplaySharing::selectDisplay(Session& session, std::uint32_t id, bool restart) {
    // Selecting the display that is already streaming needs only a fresh keyframe. With display 2
    // running, choosing 2 takes this branch, while choosing 3, or 2 with restart set, replaces the
    // capture.
    if (!restart && session.displayID == id && session.streamer()) {
        session.streamer()->requestKeyframe();
    } else {
        co_await replaceCapture(session, id);
    }
    // Needed on both paths: after a failed start there is no streamer, and the computer must get
    // its sound back.
    updateOutputMute(session);
}

Base::Task<> DisplaySharing::stopCapture(Session& session) {
    co_await session.stopStreamer();
    // Cleared after the streamer has stopped. While it is empty, DisplayChanges sees neither a
    // lost display nor a changed mode for this session.
    session.displayID.reset();
}

Base::Task<> DisplaySharing::replaceCapture(Session& session, std::uint32_t id) {
    co_await stopCapture(session);
    // Input that the viewer holds down must not stay down when its picture goes away.
    session.input.releaseAll();
    // Asked after the wait, during which the session may have closed. It is then left without a
    // capture.
    if (!session.isApproved || session.isClosed() || session.access != Session::Access::open) {
        co_return;
    }

    // Comes before the search for the display, so that a missing permission is reported as that
    // and not as a missing display.
    if (!permissions_.checkScreenRecording()) {
        host_.state.lastError = Base::localized("No Screen Recording permission");
        briefing_.sendPermissionNotices(session);
        permissions_.waitForScreenRecording();
    } else if (host_.services.displays.find(id)) {
        // The mode is switched before the streamer is made. A switch under a running capture would
        // look like a mode change to DisplayChanges and cause a restart.
        matchResolution(session, id);
        co_await startCapture(session, id);
    } else {
        sessionLogger.error("Display {} not available, resending display list", id);
        host_.state.lastError = Base::localized("Display {} isn’t available", id);
        offerAnotherChoice(session, Base::localized("The chosen display is no longer available on the Mac."),
                           std::nullopt, false);
    }
}

Base::Task<> DisplaySharing::startCapture(Session& session, std::uint32_t id) {
    // Carries the message out of the handler, because co_await is not allowed inside a catch
    // block.
    std::string reason;
    try {
        // Stored before it starts, so that captureFailed can stop it through the session if the
        // start throws.
        session.setStreamer(makeStreamer(session, id));
        session.resetKeyframeThrottle();
        co_await session.streamer()->start();
        captureStarted(session, id);
        co_return;
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    co_await captureFailed(session, id, std::move(reason));
}

std::shared_ptr<DisplayStreamer> DisplaySharing::makeStreamer(Session& session, std::uint32_t id) {
    const HostServices& services = host_.services;
    const DisplayStreamer::Services platform{services.displays, services.screenCapture, services.compression,
                                             services.soundCapture};
    const DisplayStreamer::Options options{
        .displayID = id,
        .codec = VideoRequest::hostCodec(session.videoRequest, false),
        .bitRate = defaultBitRate(session.transport),
        .capturesAudio = streamsToClient(session.audioRoute),
        // Also when no sound is wanted now: the route may change.
        .audioEncoder = session.audioEncoder(),
    };

    // Both run on the capture's own threads. Making a task runs none of it.
    auto output = [outbox = session.outbox](Message message) { outbox->send(std::move(message)); };
    // The report carries a weak pointer, so a waiting report does not keep an old streamer alive,
    // and captureStopped can still tell which one it came from.
    auto onCaptureStop = [this, &session, enqueue = session.selectionInlet()](DisplayStreamer& streamer,
                                                                              std::exception_ptr error) {
        enqueue(captureStopped(session, streamer.weak_from_this(), std::move(error)));
    };
    return std::make_shared<DisplayStreamer>(platform, options, std::move(output), std::move(onCaptureStop));
}

void DisplaySharing::captureStarted(Session& session, std::uint32_t id) {
    session.displayID = id;
    host_.state.canRecordScreen = true;
    host_.state.lastError = std::nullopt;
    // Must follow the clearing of lastError, or the message about missing sound would be lost at
    // once.
    reportMissingSound(*session.streamer(), session.audioRoute);
    session.captureProblem.reset();
    briefing_.sendPermissionNotices(session);
    if (host_.sessions.isControlling(session)) {
        // The display may have left since the capture began, and the host state then shows none.
        const std::optional<Platform::Display> display = host_.services.displays.find(id);
        host_.state.currentDisplay = display ? std::optional(displayInfo(*display)) : std::nullopt;
    }
}

Base::Task<> DisplaySharing::captureFailed(Session& session, std::uint32_t id, std::string reason) {
    sessionLogger.error("Capture failed: {}", reason);
    (void)permissions_.checkScreenRecording();
    host_.state.lastError = Base::localized("Capture: {}", reason);
    // Ends the streamer that did not start before the viewer is offered another display. displayID
    // is already empty, as replaceCapture stopped the former capture first.
    co_await session.stopStreamer();
    offerAnotherChoice(session, Base::localized("The Mac couldn’t capture the screen: {}", reason), id, false);
}

Base::Task<> DisplaySharing::captureStopped(Session& session, std::weak_ptr<DisplayStreamer> streamer,
                                            std::exception_ptr error) {
    // A late report must not tear down a newer capture.
    if (!session.streamer() || session.streamer() != streamer.lock()) {
        co_return;
    }
    // Read before stopCapture, which takes away both the streamer and the session's displayID.
    const std::uint32_t id = session.streamer()->displayID();
    co_await stopCapture(session);
    session.input.releaseAll();
    // The streamer is gone by now, so this gives a muted computer its sound back if the session is
    // controlling.
    updateOutputMute(session);

    try {
        // Thrown again only to sort it by type, so error must not be null. A stop by the user ends
        // the session, and other failures offer it another choice.
        std::rethrow_exception(error);
    } catch (const Platform::CaptureStoppedByUser&) {
        sessionLogger.notice("Sharing stopped on the Mac, closing {}", session.loggedName());
        session.captureProblem = Base::localized("Sharing was stopped on the Mac.");
        briefing_.sendPermissionNotices(session);
        session.cancelAfterGrace();
    } catch (const std::exception& failure) {
        captureBroke(session, id, failure.what());
    }
}

void DisplaySharing::captureBroke(Session& session, std::uint32_t id, std::string_view reason) {
    host_.state.lastError = Base::localized("Capture stopped: {}", reason);
    // Notes this stop with its time and answers whether the display deserves another try. The
    // answer decides whether the viewer is offered the same display again.
    const bool isWorthARetry = session.captureStops.stopped(id, host_.services.executor.now());
    if (!isWorthARetry) {
        sessionLogger.notice("Display {} keeps stopping, no longer listing it", id);
    }
    offerAnotherChoice(session, Base::localized("The Mac’s capture stopped: {}", reason), id, isWorthARetry);
}

// The host never restarts a capture by itself: the viewer answers the new list with its choice.
void DisplaySharing::offerAnotherChoice(Session& session, std::string problem, std::optional<std::uint32_t> excluding,
                                        bool offersFailedBack) {
    // Done before the check for a closed session, so the display mode is given back even when no
    // viewer is left to tell.
    host_.control.restoreDisplayMode(session.connection);
    if (!session.isClosed()) {
        session.captureProblem = std::move(problem);
        briefing_.sendPermissionNotices(session);
        briefing_.sendDisplayList(session, excluding, offersFailedBack);
    }
}

Base::Task<> DisplaySharing::applyAudioCapture(Session& session, AudioRoute route) {
    if (session.streamer()) {
        co_await session.streamer()->setCapturesAudio(streamsToClient(route));
        reportMissingSound(*session.streamer(), route);
    }
    updateOutputMute(session);
}

void DisplaySharing::reportMissingSound(const DisplayStreamer& streamer, AudioRoute route) {
    // A route that sends no sound to the viewer cannot lack any, so nothing is reported.
    if (!streamsToClient(route)) {
        return;
    }
    if (!streamer.audioEncoder()) {
        host_.state.lastError = Base::localized("This Mac can’t encode Opus audio");
    } else if (!host_.services.soundCapture.isAvailable()) {
        host_.state.lastError = Base::localized("No sound is shared: Cavuno can’t record from PulseAudio or PipeWire.");
    }
}

// The computer is silent only while its sound really goes to the viewer.
void DisplaySharing::updateOutputMute(const Session& session) {
    // Another session must not change the mute that belongs to the controlling one.
    if (!host_.sessions.isControlling(session)) {
        return;
    }
    const auto& streamer = session.streamer();
    const bool isStreamingSound =
        streamer && streamer->isCapturing() && streamer->capturesAudio() && host_.services.soundCapture.isAvailable();
    // If the route asks for silence but sound capture is unavailable, the other branch runs and
    // the sound stays audible here.
    if (session.isActive() && mutesMac(session.audioRoute) && isStreamingSound) {
        host_.control.muteOutput(session.connection);
    } else {
        host_.control.restoreOutputMute(session.connection);
    }
}

void DisplaySharing::matchResolution(const Session& session, std::uint32_t displayID) {
    if (!host_.sessions.isControlling(session)) {
        return;
    }
    // A paused viewer leaves the computer alone; resuming selects the display, and so matches it, again.
    const std::optional<VideoRequest>& request = session.videoRequest;
    // Needs the setting, a request from the viewer and no pause. For a panel of 2560 by 1600 those
    // two numbers are passed on; if one condition fails, the mode is restored, which also undoes
    // an earlier match.
    if (*host_.state.matchesClientResolution && request && !session.isPaused()) {
        host_.control.switchDisplayMode(displayID, request->panelWidth, request->panelHeight, session.connection);
    } else {
        host_.control.restoreDisplayMode(session.connection);
    }
}

} // namespace Cavuno

#pragma once

#include "Cavuno/Host/PermissionKeeper.h"

namespace Cavuno {

/// Starts and stops the capture of a session's display and sound, with the display mode and the mute that go with it.
/// The tasks here belong on the session's selection chain.
class DisplaySharing {
public:
    DisplaySharing(HostContext host, ViewerBriefing& briefing, PermissionKeeper& permissions)
        : host_(host), briefing_(briefing), permissions_(permissions) {}

    /// Without `restart`, asking for the display that is being captured only brings a keyframe.
    Base::Task<> selectDisplay(Session& session, std::uint32_t id, bool restart);

    /// For a session that has lost control.
    static Base::Task<> stopCapture(Session& session);

    Base::Task<> applyAudioCapture(Session& session, WimbraKit::AudioRoute route);

    /// Fits the display to the viewer's panel if the host's user wants that, and otherwise gives it its own mode back.
    void matchResolution(const Session& session, std::uint32_t displayID);

private:
    Base::Task<> replaceCapture(Session& session, std::uint32_t id);
    Base::Task<> startCapture(Session& session, std::uint32_t id);
    [[nodiscard]] std::shared_ptr<DisplayStreamer> makeStreamer(Session& session, std::uint32_t id);
    void captureStarted(Session& session, std::uint32_t id);
    Base::Task<> captureFailed(Session& session, std::uint32_t id, std::string reason);
    Base::Task<> captureStopped(Session& session, std::weak_ptr<DisplayStreamer> streamer, std::exception_ptr error);
    void captureBroke(Session& session, std::uint32_t id, std::string_view reason);

    void offerAnotherChoice(Session& session, std::string problem, std::optional<std::uint32_t> excluding,
                            bool offersFailedBack);
    void reportMissingSound(const DisplayStreamer& streamer, WimbraKit::AudioRoute route);
    void updateOutputMute(const Session& session);

    HostContext host_;
    ViewerBriefing& briefing_;
    PermissionKeeper& permissions_;
};

} // namespace Cavuno

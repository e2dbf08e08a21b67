#pragma once

#include "Cavuno/Host/DisplaySharing.h"

namespace Cavuno {

/// The messages with which an approved viewer steers its session.
class SessionControls {
public:
    SessionControls(HostContext host, DisplaySharing& sharing) : host_(host), sharing_(sharing) {}

    void selectDisplay(Session& session, std::uint32_t id);
    void setVideoRequest(Session& session, const WimbraKit::VideoRequest& request);
    /// An empty identifier asks for the user's own layout.
    void setKeyboardLayout(Session& session, std::string id);

    /// The sound stays on this computer unless the session is active.
    void applyAudioRoute(Session& session);

    /// Gives the computer back to its user and keeps the connection, for a minute at most.
    void pause(Session& session);
    void resume(Session& session);

private:
    void applyKeyboardLayout(const Session& session);
    Base::Task<> takeUpDisplay(Session& session);

    HostContext host_;
    DisplaySharing& sharing_;
};

} // namespace Cavuno

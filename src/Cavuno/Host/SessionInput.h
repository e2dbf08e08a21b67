#pragma once

#include "Cavuno/Host/PermissionKeeper.h"

namespace Cavuno {

/// Hands a viewer's input to its injector, and lets go of what a viewer that fell silent was holding.
class SessionInput {
public:
    SessionInput(HostContext host, ViewerBriefing& briefing, PermissionKeeper& permissions)
        : host_(host), briefing_(briefing), permissions_(permissions) {}

    /// For an active session. A message that is not input is dropped.
    void inject(Session& session, WimbraKit::Message message);

    void startInputWatch(Session& session) { session.spawn(watchInput(session)); }

private:
    Base::Task<> watchInput(Session& session);
    [[nodiscard]] Base::Rect boundsOfSharedDisplay(const Session& session) const;

    HostContext host_;
    ViewerBriefing& briefing_;
    PermissionKeeper& permissions_;
};

} // namespace Cavuno

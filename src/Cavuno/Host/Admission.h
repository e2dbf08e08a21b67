#pragma once

#include "Cavuno/Host/ClipboardSharing.h"
#include "Cavuno/Host/SessionControls.h"

namespace Cavuno {

/// Lets approved viewers in and hands control from one to the next. The newest wins.
class Admission {
public:
    Admission(HostContext host, ViewerBriefing& briefing, PermissionKeeper& permissions, SessionControls& controls,
              ClipboardSharing& clipboard)
        : host_(host), briefing_(briefing), permissions_(permissions), controls_(controls), clipboard_(clipboard) {}

    /// Lifts the limits that hold strangers back, and answers the viewer's hello.
    void greet(Session& session) const;

    /// Gives the viewer control, and all that it needs to show the computer.
    void welcomeApproved(Session& session);

    /// Ends a viewer that is not approved. While the stored list cannot be read, it may well be on it, and is told so,
    /// with time to read it, rather than left to think that it must pair again.
    void turnAway(Session& session) const;

    /// Does nothing unless the session is the controlling one.
    void clearClient(const Session& session);

private:
    void evaluateAccess(Session& session);
    void openSession(Session& session);
    void closeAfterTakeover(Session& session);
    [[nodiscard]] HostControl::Handlers handlers(Session& session);
    void showClient(const Session* session);
    void markConnected(Session& session);
    static Base::Task<> markConnected(TrustListRepair& trustList, std::string nodeID, Base::Date at);

    HostContext host_;
    ViewerBriefing& briefing_;
    PermissionKeeper& permissions_;
    SessionControls& controls_;
    ClipboardSharing& clipboard_;
};

} // namespace Cavuno

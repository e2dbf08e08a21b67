#pragma once

#include "Cavuno/Host/DisplaySharing.h"

#include <set>

namespace Cavuno {

/// Follows displays that come, go or change their mode, and decides what that means for each session.
class DisplayChanges {
public:
    DisplayChanges(HostContext host, ViewerBriefing& briefing, DisplaySharing& sharing);

    void reconcileDisplays();

private:
    // Each asks its question again when its turn comes, as earlier work on the chain may have settled it.
    Base::Task<> restartIfDisplayGone(Session& session, std::uint32_t id);
    Base::Task<> restartIfModeChanged(Session& session, std::uint32_t id);

    [[nodiscard]] bool hasLostDisplay(const Session& session) const;
    [[nodiscard]] bool hasModeChanged(const Session& session) const;

    HostContext host_;
    ViewerBriefing& briefing_;
    DisplaySharing& sharing_;
    /// Those present at the last look.
    std::set<std::uint32_t> displayIDs_;
};

} // namespace Cavuno

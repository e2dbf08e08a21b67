/*
 * Compares the displays present now with those of the last look, and queues at most one task for
 * each live session. A lost display comes first, then a changed mode, then a changed set, which
 * only needs a new list. The tasks run later in the session's selection chain, where both kinds of
 * restart test their reason again.
 */
#include "Cavuno/Host/DisplayChanges.h"

#include "Cavuno/Host/AttachedDisplays.h"
#include "Cavuno/Media/DisplayStreamer.h"

namespace Cavuno {

DisplayChanges::DisplayChanges(HostContext host, ViewerBriefing& briefing, DisplaySharing& sharing)
    : host_(host), briefing_(briefing), sharing_(sharing), displayIDs_(screenDisplayIDs(host.services.displays)) {}

void DisplayChanges::reconcileDisplays() {
    // The new set is stored before the loop, because hasLostDisplay reads it. If {1, 2} becomes
    // {1} and 2 is offline, a session on 2 gets a restart, and one on 1 with the same mode gets
    // the list.
    const std::set<std::uint32_t> former = std::exchange(displayIDs_, screenDisplayIDs(host_.services.displays));
    const bool hasSetChanged = former != displayIDs_;
    if (hasSetChanged) {
        sessionLogger.notice("Displays changed from {} to {}", former.size(), displayIDs_.size());
    }

    for (Session& session : host_.sessions.all()) {
        if (!session.isActive() || session.isClosed()) {
            continue;
        }
        if (hasLostDisplay(session)) {
            session.enqueueSelection(restartIfDisplayGone(session, *session.displayID));
        } else if (hasModeChanged(session) && displayIDs_.contains(*session.displayID)) {
            // A display that is online but unlisted does not come here, even if its mode changed.
            // Its session gets the list if the set changed.
            session.enqueueSelection(restartIfModeChanged(session, *session.displayID));
        } else if (hasSetChanged) {
            session.enqueueSelection(briefing_.resendDisplayList(session));
        }
    }
}

// The restart finds no such display, which tells the viewer and sends it the list.
Base::Task<> DisplayChanges::restartIfDisplayGone(Session& session, std::uint32_t id) {
    if (session.displayID == id && hasLostDisplay(session)) {
        // Passing true forces a new capture. Otherwise a streamer still set for this display would
        // only be asked for a keyframe.
        co_await sharing_.selectDisplay(session, id, true);
    }
}

Base::Task<> DisplayChanges::restartIfModeChanged(Session& session, std::uint32_t id) {
    if (session.displayID != id || !hasModeChanged(session)) {
        co_return;
    }
    sessionLogger.notice("Display {} changed mode, restarting capture", id);
    co_await sharing_.selectDisplay(session, id, true);
    // displayID is set again only when the new capture has started. After a failure it is empty,
    // and the failure path has dealt with the viewer.
    if (session.displayID == id) {
        briefing_.sendDisplayList(session);
    }
}

bool DisplayChanges::hasLostDisplay(const Session& session) const {
    return session.displayID && isDisplayGone(host_.services.displays, *session.displayID, displayIDs_);
}

bool DisplayChanges::hasModeChanged(const Session& session) const {
    // Without a streamer there is no capture to restart, so a mode change does not count.
    return session.displayID && session.streamer() &&
           session.streamer()->displayMode() != DisplayMode::current(host_.services.displays, *session.displayID);
}

} // namespace Cavuno

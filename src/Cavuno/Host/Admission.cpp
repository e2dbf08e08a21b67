/*
 * Takes a session from its greeting to control of the computer, or ends it. welcomeApproved checks
 * the approval again, and the first time it also opens the session, which replaces the controller
 * before it. The controlling session, the clipboard watch and the client shown in the host state
 * change together, in openSession and in clearClient. The handlers given to the control
 * arbitration carry out the other half of a takeover, on the session that loses.
 */
#include "Cavuno/Host/Admission.h"

#include "Base/Strings.h"

namespace Cavuno {

using namespace WimbraKit;

void Admission::greet(Session& session) const {
    session.channel->authenticate();
    session.send(Messages::Hello{host_.state.deviceID, host_.state.name, session.protocolVersion, Role::host});
}

void Admission::turnAway(Session& session) const {
    // One that is asking to pair needs no word of the list, and its prompt must go at once.
    if (!*host_.state.unreadableTrustList || session.pairRequest) {
        session.cancel();
        return;
    }
    host_.log.write(session, "not approved while the list of approved devices cannot be read, told so");
    session.send(Messages::Notice{Base::localized("The computer can’t read its list of approved devices now, so it "
                                                  "can’t tell whether this device is paired. Try again once Cavuno on "
                                                  "it can read the list.")});
    session.cancelAfterGrace();
}

void Admission::welcomeApproved(Session& session) {
    if (session.isClosed()) {
        return;
    }
    // Looked up in the present list and not taken on the caller's word, so a device that has been
    // removed in the meantime is closed.
    if (!host_.state.approvedDevices->contains(session.nodeID)) {
        sessionLogger.notice("{} is no longer approved, closing", Base::Private{session.loggedName()});
        session.cancel();
        return;
    }
    // Set before access is opened, because both the capture and the clipboard refuse a session
    // without this flag.
    session.isApproved = true;
    evaluateAccess(session);
    controls_.applyAudioRoute(session);
    markConnected(session);
    briefing_.welcome(session);
}

void Admission::evaluateAccess(Session& session) {
    // Only a waiting session is opened. A second welcome for one that is already open does not
    // take control again.
    if (session.access == Session::Access::waiting) {
        session.access = Session::Access::open;
        openSession(session);
    }
}

void Admission::openSession(Session& session) {
    if (const auto& active = host_.control.arbiter().active()) {
        sessionLogger.notice("Replacing {}", active->menuTitle());
    }
    const ControlArbiter::Controller controller{ControlArbiter::Kind::app, session.nodeID,
                                                session.isNamed ? *session.name : std::string(HostState::unnamedClient),
                                                session.connection};
    // If a display was paused, admit returns its ID, and it is selected again below.
    const std::optional<std::uint32_t> pausedDisplay = host_.control.admit(controller, handlers(session));

    host_.sessions.setControlling(&session);
    clipboard_.startClipboardWatch();
    showClient(&session);
    permissions_.refreshPermissions(false);

    // This must follow showClient, which clears the current display and the pause, or the result
    // of the selection could be wiped.
    if (pausedDisplay) {
        sessionLogger.notice("Restoring display {} after pause", *pausedDisplay);
        controls_.selectDisplay(session, *pausedDisplay);
    }
}

// The callbacks hold the session by reference, so it must outlive their use. Stopping the capture
// is queued with the session's selections and waits its turn among them.
HostControl::Handlers Admission::handlers(Session& session) {
    return {
        .takenOver = [&session](const std::string& by) { session.send(Messages::ControlTakenOver{by}); },
        .releaseInput = [&session] { session.markReplaced(); },
        .stopCapture = [&session] { session.enqueueSelection(DisplaySharing::stopCapture(session)); },
        .close = [this, &session] { closeAfterTakeover(session); },
    };
}

void Admission::closeAfterTakeover(Session& session) {
    clearClient(session);
    session.cancelAfterGrace();
}

void Admission::clearClient(const Session& session) {
    // A replaced session may end after its successor took over. The clipboard watch and the client
    // shown are then the successor's and must stay.
    if (host_.sessions.isControlling(session)) {
        host_.sessions.setControlling(nullptr);
        clipboard_.stopClipboardWatch();
        showClient(nullptr);
    }
}

// Null empties the client fields. The display and the pause are reset in both cases, as they
// described the client before.
void Admission::showClient(const Session* session) {
    HostState& state = host_.state;
    state.clientName = session ? session->ownName() : std::nullopt;
    state.clientNodeID = session ? std::optional(session->nodeID) : std::nullopt;
    state.transport = session ? std::optional(session->transport) : std::nullopt;
    state.currentDisplay = std::nullopt;
    state.isPaused = false;
}

void Admission::markConnected(Session& session) {
    session.spawn(markConnected(host_.trustList, session.nodeID, host_.services.executor.date()));
}

// The ID and the date are taken by value because the task can outlive the call that made it. A
// failed save is only logged and does not end the session.
Base::Task<> Admission::markConnected(TrustListRepair& trustList, std::string nodeID, Base::Date at) {
    try {
        co_await trustList.change([nodeID, at](ApprovedDevices& devices) { devices.markConnected(nodeID, at); });
    } catch (const std::exception& failure) {
        sessionLogger.error("Saving the last connection failed: {}", failure.what());
    }
}

} // namespace Cavuno

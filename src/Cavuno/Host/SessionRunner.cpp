/*
 * Turns each incoming channel into a session and runs it in a task that the session itself owns:
 * gate, receive loop, end. One session ends through endSession, all at once through endAllNow.
 * Both withdraw its pairing, close it and then call retire, which destroys it.
 */
#include "Cavuno/Host/SessionRunner.h"

#include "GlissarkNet/Node.h"

namespace Cavuno {

void SessionRunner::accept(std::shared_ptr<GlissarkNet::MessageChannel> channel) {
    const bool usesRelays = host_.state.node.get()->network().usesRelays();
    // The reference stays valid while other sessions come and go, because the list never moves its
    // elements.
    Session& session =
        host_.sessions.add(host_.services, awake_, std::move(channel), host_.control.nextConnection(), usesRelays);
    sessionLogger.notice("quon connection from {}", session.nodeID);
    host_.log.write("connection from {}, path {}", session.shortID(), rawValue(session.channel->path()));
    session.spawn(run(session));
}

Base::Task<> SessionRunner::run(Session& session) {
    if (passesGate(session)) {
        input_.startInputWatch(session);
        co_await receive(session);
    } else if (session.isLeaving()) {
        // It reads why before the connection ends; what it says meanwhile goes unheard.
        co_await receive(session);
    }
    co_await endSession(session);
}

// The gate approves nobody: a stranger that passes may only pair.
bool SessionRunner::passesGate(Session& session) {
    if (host_.state.approvedDevices->contains(session.nodeID) || pairing_.isOpenTo(session)) {
        return true;
    }
    sessionLogger.notice("Unknown peer, no pairing QR shown and no pairing request possible, closing");
    host_.log.write(session, "unknown peer, no pairing QR and no pairing request possible, closing");
    admission_.turnAway(session);
    return false;
}

// Returns when the channel runs dry, the session is cancelled or the dispatcher answers false.
// Exceptions stop here too, so that run still reaches endSession.
Base::Task<> SessionRunner::receive(Session& session) {
    try {
        while (auto message = co_await session.channel->incoming().next()) {
            // A cancelled channel still hands out what had arrived, but a peer that is cut off has had its say.
            if (session.isCancelled() || !dispatch_.handle(session, std::move(*message))) {
                break;
            }
        }
    } catch (const std::exception& failure) {
        sessionLogger.notice("Session ended: {}", failure.what());
        host_.log.write(session, "session ended: {}", failure.what());
    }
}

Base::Task<> SessionRunner::endSession(Session& session) {
    pairing_.withdraw(session);
    co_await session.close();
    // Must stay last: the session is destroyed in there, and the reference is dead afterwards.
    retire(session);
}

void SessionRunner::endAllNow() {
    // Takes the front anew each time, since retire removes it; three sessions make three rounds.
    while (!host_.sessions.all().empty()) {
        Session& session = host_.sessions.all().front();
        pairing_.withdraw(session);
        session.closeNow();
        retire(session);
    }
}

void SessionRunner::retire(const Session& session) {
    host_.control.end(session.connection);
    admission_.clearClient(session);
    sessionLogger.notice("Client disconnected");
    host_.log.write(session, "disconnected");
    // Comes after everything that still reads the session, including the log line above.
    host_.sessions.remove(session);
}

} // namespace Cavuno

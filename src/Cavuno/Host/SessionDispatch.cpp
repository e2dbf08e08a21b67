#include "Cavuno/Host/SessionDispatch.h"

#include "WimbraKit/Pairing/PairCode.h"

namespace Cavuno {

using namespace WimbraKit;

bool SessionDispatch::handle(Session& session, Message message) {
    session.lastReceived = host_.services.executor.now();
    return session.isApproved ? handleApproved(session, std::move(message)) : handleStranger(session, message);
}

bool SessionDispatch::handleStranger(Session& session, const Message& message) {
    // Its pairing failed, and the notice that says why must not be cut off by what the viewer says meanwhile.
    if (session.isLeaving()) {
        return true;
    }
    // Its pairing was accepted and waits for the keyring, which may take a while: what the viewer says meanwhile, such
    // as the ping that it sends every second, is no stranger's. It is admitted, and heard, once the pairing is saved.
    if (session.isSavingPairing) {
        return true;
    }
    if (!session.name) {
        if (const auto* hello = message.as<Messages::Hello>()) {
            return negotiate(session, *hello);
        }
    } else if (session.pairRequest) {
        if (const auto* reveal = message.as<Messages::PairNonce>()) {
            return pairing_.receivePairNonce(session, reveal->nonce);
        }
    } else if (const auto* pair = message.as<Messages::Pair>()) {
        return pairing_.pair(session, pair->secret);
    } else if (const auto* request = message.as<Messages::PairRequest>()) {
        return pairing_.receivePairRequest(session, request->commitment);
    }
    sessionLogger.notice("Unpaired peer sent {}, closing", name(message.type()));
    host_.log.write(session, "unpaired peer sent {}, closing", name(message.type()));
    admission_.turnAway(session);
    return session.isLeaving();
}

bool SessionDispatch::negotiate(Session& session, const Messages::Hello& hello) {
    // The name is cleaned here, once, so that no list, log, window or other viewer ever sees the raw one.
    std::optional<std::string> announced = PairCode::promptName(hello.name);
    session.isNamed = announced.has_value();
    session.name = std::move(announced).value_or(std::string(session.shortID()));
    const std::optional<std::uint16_t> version = WimbraProtocol::sessionVersion(hello.protocolVersion);
    session.protocolVersion = version.value_or(WimbraProtocol::version);

    const bool isApproved = host_.state.approvedDevices->contains(session.nodeID);
    if (isApproved) {
        admission_.greet(session);
    }
    if (!version) {
        sessionLogger.error("Client {} speaks protocol {}", Base::Private{session.name}, hello.protocolVersion);
        return false;
    }
    sessionLogger.notice("Hello from {}", Base::Private{session.name});
    host_.log.write(session, "hello, protocol {}, {}", hello.protocolVersion,
                    isApproved ? "approved" : "not approved yet");
    if (isApproved) {
        admission_.welcomeApproved(session);
    }
    return true;
}

// These are heard also from a viewer that has paused or lost control.
bool SessionDispatch::handleApproved(Session& session, Message message) {
    if (const auto* pair = message.as<Messages::Pair>()) {
        return pairing_.pair(session, pair->secret);
    }
    if (const auto* ping = message.as<Messages::Ping>()) {
        // The sender stamps the reply time as the pong goes out.
        session.send(Messages::Pong{ping->nonce, ping->sentMicros, 0});
    } else if (const auto* audio = message.as<Messages::AudioRoute>()) {
        session.audioRoute = audio->route;
        controls_.applyAudioRoute(session);
    } else if (const auto* video = message.as<Messages::VideoRequest>()) {
        controls_.setVideoRequest(session, video->request);
    } else if (auto* layout = message.as<Messages::KeyboardLayout>()) {
        controls_.setKeyboardLayout(session, std::move(layout->id));
    } else if (message.as<Messages::Resume>()) {
        controls_.resume(session);
    } else if (session.isActive()) {
        handleActive(session, std::move(message));
    }
    return true;
}

void SessionDispatch::handleActive(Session& session, Message message) {
    switch (message.type()) {
    case MessageType::selectDisplay: controls_.selectDisplay(session, message.as<Messages::SelectDisplay>()->id); break;
    case MessageType::requestKeyframe: session.requestKeyframe(); break;
    case MessageType::pause: controls_.pause(session); break;
    case MessageType::clipboard: clipboard_.receive(session, std::move(message.as<Messages::Clipboard>()->text)); break;
    case MessageType::pointerMove:
    case MessageType::pointerButton:
    case MessageType::scroll:
    case MessageType::key:
    case MessageType::text:
    case MessageType::pen:
    case MessageType::action: input_.inject(session, std::move(message)); break;
    default: break;
    }
}

} // namespace Cavuno

/*
 * Plays a relay's client frame by frame, so that a test can log in honestly or send a login of its
 * own making. Incoming frames only set fields, and the waiting methods run the reactor until those
 * fields or a hang-up answer them. The challenge has to arrive before a login can be built.
 */
#include "support/Quon/RawNode.h"

#include <stdexcept>

namespace Testing {

using namespace Quon::RelayFrames;

bool runUntil(Quon::Reactor& reactor, const std::function<bool()>& condition) {
    const Quon::Time deadline = Quon::Clock::now() + 20s;
    // Running the reactor blocks, so this timer stops it every 200 microseconds to have the
    // condition and the deadline checked again.
    Quon::Timer pause(reactor, [&] { reactor.stop(); });
    while (!condition() && Quon::Clock::now() < deadline) {
        pause.setAfter(200us);
        reactor.run();
    }
    return condition();
}

RawNode::RawNode(Quon::Reactor& reactor, const std::string& relayUrl, const Quon::TlsContext& tls)
    : url(Quon::RelayUrl::fromText(relayUrl)),
      socket(reactor, *this, url, Quon::SocketAddress::fromText(url.authority()),
             url.usesTls() ? std::optional(tls) : std::nullopt),
      reactor_(reactor) {}

bool RawNode::isChallenged() {
    return runUntil(reactor_, [this] { return challenge || isClosed; }) && challenge;
}

Login RawNode::login() const {
    // Throws when no challenge has come yet. The signature covers both the challenge and this
    // connection's binding, so it is made anew for each connection.
    return {id, key.sign(Quon::loginStatement(challenge.value(), socket.loginBinding(url.authority())))};
}

// The welcome is never forgotten: once welcomed, a node gets true here at once, whatever it sends.
bool RawNode::isWelcomedAfter(const Login& login) {
    socket.send(Quon::encodeRelayFrame(login));
    return runUntil(reactor_, [this] { return isWelcomed_ || isClosed; }) && isWelcomed_;
}

void RawNode::logIn() {
    if (!isChallenged() || !isWelcomedAfter(login())) {
        throw std::runtime_error("the relay did not let an honest node in");
    }
}

void RawNode::sendTo(const RawNode& receiver, Base::ByteView payload) {
    socket.send(Quon::encodeRelayFrame(Packet{receiver.id, payload}));
}

bool RawNode::isHungUpOn() {
    return runUntil(reactor_, [this] { return isClosed; });
}

void RawNode::received(Base::ByteView message) {
    const Base::Overloaded take{
        [this](const Challenge& frame) { challenge = frame; },
        [this](const Welcome&) { isWelcomed_ = true; },
        [this](const Packet& frame) {
            receivedBytes += frame.payload.size();
            // The text is copied because the payload is only a view; a later packet replaces it,
            // while the byte count keeps adding up.
            lastPacket = {frame.peer, std::string(Base::asText(frame.payload))};
        },
        [](const Login&) {},
    };
    const std::vector<Quon::RelayFrame> frames = Quon::decodeRelayMessage(message).value();
    for (const Quon::RelayFrame& frame : frames) {
        std::visit(take, frame);
    }
}

} // namespace Testing

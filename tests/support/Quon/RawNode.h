#pragma once

#include "Quon/Relaying/RelayProtocol.h"
#include "Quon/Relaying/WebSocket.h"
#include "Quon/SecretKey.h"

namespace Testing {

/// Runs the reactor until `condition` holds, and answers false if it does not within 20 seconds.
[[nodiscard]] bool runUntil(Quon::Reactor& reactor, const std::function<bool()>& condition);

/// A visitor of a relay that says whatever its test wants. It moves only while its reactor runs.
class RawNode final : Quon::WebSocket::Listener {
public:
    RawNode(Quon::Reactor& reactor, const std::string& relayUrl, const Quon::TlsContext& tls);

    /// Waits for the challenge, and answers false when the relay hangs up instead.
    [[nodiscard]] bool isChallenged();
    /// The frame with which the holder of `key` would log in on this connection.
    [[nodiscard]] Quon::RelayFrames::Login login() const;
    /// Waits for the relay's verdict.
    [[nodiscard]] bool isWelcomedAfter(const Quon::RelayFrames::Login& login);
    /// Throws unless it works.
    void logIn();

    void sendTo(const RawNode& receiver, Base::ByteView payload);
    [[nodiscard]] bool isHungUpOn();

    Quon::SecretKey key = Quon::SecretKey::generate();
    Quon::KeyBytes id = key.nodeId().bytes();
    std::optional<Quon::RelayFrames::Challenge> challenge;
    bool isClosed = false;
    std::size_t receivedBytes = 0;
    std::pair<Quon::KeyBytes, std::string> lastPacket;
    Quon::RelayUrl url;
    Quon::WebSocket socket;

private:
    void opened() override {}
    void received(Base::ByteView message) override;
    void closed(const std::string&) override { isClosed = true; }

    Quon::Reactor& reactor_;
    bool isWelcomed_ = false;
};

} // namespace Testing

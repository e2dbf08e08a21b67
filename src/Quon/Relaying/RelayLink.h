#pragma once

#include "Quon/Relaying/RelayProtocol.h"
#include "Quon/Relaying/WebSocket.h"
#include "Quon/SecretKey.h"

namespace Quon {

/// One stay at one relay: finds it, logs in and carries packets until the connection is lost. Owned by the
/// `RelayPool`, on the network thread.
class RelayLink final : WebSocket::Listener {
public:
    struct Callbacks {
        std::function<void()> loggedIn;
        std::function<void(const KeyBytes& sender, Base::ByteView packet)> received;
        /// The last call, and the only one that may destroy the link.
        std::function<void(const std::string& reason)> lost;
    };

    RelayLink(Reactor& reactor, RelayUrl url, const SecretKey& key, std::optional<TlsContext> tls, Callbacks callbacks);

    /// The first few packets are kept until the login is done.
    void send(const KeyBytes& receiver, Base::ByteView packet);

    [[nodiscard]] bool isLoggedIn() const { return stage_ == Stage::loggedIn; }
    [[nodiscard]] bool hasSentAll() const { return !isLoggedIn() || socket_->hasSentAll(); }
    [[nodiscard]] std::optional<SocketAddress> localAddress() const;
    /// The relay's addresses, the one in use first.
    [[nodiscard]] const std::vector<SocketAddress>& relayAddresses() const { return addresses_; }

private:
    enum class Stage { awaitingChallenge, awaitingWelcome, loggedIn };

    void dial();
    /// Answers false for a frame that is out of place.
    bool take(const RelayFrame& frame);

    void opened() override {}
    void received(Base::ByteView message) override;
    void closed(const std::string& reason) override;

    Reactor& reactor_;
    const RelayUrl url_;
    const SecretKey key_;
    const std::optional<TlsContext> tls_;
    const Callbacks callbacks_;
    Stage stage_ = Stage::awaitingChallenge;
    std::vector<SocketAddress> addresses_;
    std::size_t untriedCount_ = 0;
    std::vector<Base::Bytes> waitingFrames_;
    std::optional<WebSocket> socket_;
    Timer deadline_;
    Base::Hold lookup_;
};

} // namespace Quon

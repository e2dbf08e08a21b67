#pragma once

#include "Quon/Engine/Exchange.h"
#include "Quon/Links/LinkChooser.h"
#include "Quon/Links/Network.h"
#include "Quon/Links/ProbeCipher.h"

namespace Quon {

/// Runs one connection on the network thread: gives its QUIC session links to use and timers to go by. Owned by the
/// `Engine`, until a little after the connection has ended.
class ConnectionDriver final : LinkChooser::Listener {
public:
    struct Surroundings {
        Reactor& reactor;
        Network& network;
        const TlsIdentity& identity;
        /// Destroys the driver.
        std::function<void(const ConnectionDriver&)> dispose;
        /// Hands the driver the packets of another route too.
        std::function<void(const ConnectionDriver&, RouteId)> addRoute;
    };

    ConnectionDriver(const Surroundings& surroundings, std::shared_ptr<ConnectionState> state, bool isDialler);
    ~ConnectionDriver() override;

    /// One of these follows construction. Each gives the route of the packets meant for this connection.
    RouteId dial(const NodeId& peer, const Base::Bytes& alpn, std::vector<Link> links);
    RouteId accept(const Link& link, const OpeningPacket& opening, const std::vector<Base::Bytes>& alpns);

    void receive(const Link& link, Base::ByteView packet);
    /// Closes with code 0, and gives the handles this cause.
    void abandon(const Error& cause);

private:
    void guarded(auto step);
    void beginHandshake();
    bool receiveHandshake(const Link& link, Base::ByteView packet);
    bool dialAgainWithout(const Link& link);
    void receiveProbe(const Link& link, Base::ByteView packet);
    void serveHandles();
    void expire();
    void flush();
    void send(Base::ByteView packet);
    void tryRelaysToo();

    void beginChoosingLinks();
    void tick();
    void publishPaths();
    void sendProbe(const Link& link, const Probe& probe) override;
    [[nodiscard]] std::vector<SocketAddress> ownAddresses() const override;
    void linkRenewed() override;

    void close(const Requests::Close& request, const Error& cause);
    void end(const Error& cause);

    const Surroundings& surroundings_;
    const std::shared_ptr<ConnectionState> state_;
    const bool isDialler_;
    /// Both are gone once the connection has ended.
    std::optional<Exchange> exchange_;
    std::optional<QuicSession> session_;

    /// What a dialler needs to begin its handshake again.
    std::optional<NodeId> peer_;
    Base::Bytes alpn_;
    Time dialledAt_ = {};

    std::vector<Link> dialledLinks_;
    /// Where packets go until the handshake is over: at first every link dialled, then the one that answered.
    std::vector<Link> handshakeLinks_;
    /// The link that last took the handshake a step further.
    std::optional<Link> answeredBy_;
    /// Links at which another node than the peer answered. The dial has left them, and hears nothing more from them.
    std::vector<Link> refusedLinks_;
    /// Kept for the relays, while the direct links have their head start.
    Base::Bytes openingPacket_;
    std::optional<ProbeCipher> cipher_;
    std::optional<LinkChooser> chooser_;
    Time lastHeard_ = {};

    Base::Bytes closePacket_;
    std::uint64_t packetsSinceEnd_ = 0;

    DeferredCall nextFlush_;
    Timer expiryTimer_;
    Timer relayTimer_;
    Timer tickTimer_;
    Timer disposalTimer_;
};

} // namespace Quon

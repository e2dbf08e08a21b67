#pragma once

#include "Quon/EndpointOptions.h"
#include "Quon/Io/InterfaceMonitor.h"
#include "Quon/Links/Link.h"
#include "Quon/PathSnapshot.h"
#include "Quon/PortMapping/PortMapper.h"
#include "Quon/Relaying/Mirror.h"
#include "Quon/Relaying/RelayPool.h"

#include <list>

namespace Quon {

/// Everything by which an endpoint's packets come and go, and what it knows of its own addresses. Owned by the
/// `Engine`, on the network thread.
class Network {
public:
    class Listener {
    public:
        virtual ~Listener() = default;

        virtual void packetReceived(const Link& link, Base::ByteView packet) = 0;
        /// `directAddresses` or `homeRelay` may have changed.
        virtual void addressChanged() = 0;
    };

    /// Throws `Error` (`system`).
    Network(Reactor& reactor, const EndpointOptions& options, const SecretKey& key, Listener& listener);

    void send(const Link& link, Base::ByteView packet);
    /// Calls `done` once what has been sent has left this process, or has had its chance to.
    void drain(Base::Job done);

    /// Nothing when there is no socket of its family, or the address is not one to send to.
    [[nodiscard]] std::optional<Link> linkTo(const SocketAddress& address) const;
    /// Nothing when the configuration does not name that relay.
    [[nodiscard]] std::optional<Link> linkThrough(const std::string& relayUrl, const NodeId& peer) const;
    [[nodiscard]] PathSnapshot describe(const Link& link, bool isSelected) const;

    [[nodiscard]] std::vector<SocketAddress> boundSockets() const;
    [[nodiscard]] std::vector<SocketAddress> directAddresses() const;
    [[nodiscard]] std::optional<std::string> homeRelay() const;

private:
    void bind(const SocketAddress& address);
    void receive(const UdpRoute& route, Base::ByteView packet);
    void interfacesChanged();
    void homeRelayChanged();
    void reflectionChanged();
    void finishDrainingIfDone();
    [[nodiscard]] std::vector<SocketAddress> localAddresses() const;

    Reactor& reactor_;
    Listener& listener_;
    const bool mapsPort_;
    std::list<UdpSocket> sockets_;
    InterfaceMonitor interfaces_;
    RelayPool relays_;
    Mirror mirror_;
    std::optional<SocketAddress> mappedAddress_;
    std::optional<PortMapper> portMapper_;

    Base::Job onDrained_;
    Time drainDeadline_ = {};
    Timer drainTimer_;
};

} // namespace Quon

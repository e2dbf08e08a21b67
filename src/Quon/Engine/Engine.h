#pragma once

#include "Quon/Engine/ConnectionDriver.h"
#include "Quon/Engine/EndpointState.h"
#include "Quon/Engine/Reception.h"

#include <unordered_map>

namespace Quon {

/// The endpoint as the network thread sees it: it owns the connections and hands each packet to the right one.
/// Made on the thread that binds; from `run` on it belongs to the network thread.
class Engine final : Network::Listener {
public:
    /// Throws `Error` (`system`).
    Engine(std::shared_ptr<EndpointState> state, const EndpointOptions& options, const SecretKey& key);

    /// Returns after `shutDown`.
    void run() { reactor_.run(); }
    void shutDown();

    void connect(const EndpointAddress& address, const Base::Bytes& alpn,
                 const std::shared_ptr<ConnectionState>& state);
    /// Has dials of this node through a relay try this address's relay too, for a while.
    void rememberRelay(const EndpointAddress& address);
    void accept(const Attempt& attempt, const std::shared_ptr<ConnectionState>& state);

    [[nodiscard]] Reactor& reactor() { return reactor_; }
    [[nodiscard]] Reception& reception() { return reception_; }

    void packetReceived(const Link& link, Base::ByteView packet) override;

private:
    struct RememberedRelay {
        RelayRoute route;
        Time expiry;
    };

    void addressChanged() override;
    std::vector<Link> linksTo(const EndpointAddress& address);

    const std::shared_ptr<EndpointState> state_;
    const std::vector<Base::Bytes> alpns_;
    const TlsIdentity identity_;
    Reactor reactor_;
    Network network_;
    Reception reception_;
    const ConnectionDriver::Surroundings surroundings_;
    /// An accepted connection has two entries: its own route, and the one that its dialler made up to begin with. A
    /// dial has one for each time that it began its handshake.
    std::unordered_map<RouteId, std::shared_ptr<ConnectionDriver>> routes_;
    std::vector<RememberedRelay> rememberedRelays_;
    bool isShutDown_ = false;
};

} // namespace Quon

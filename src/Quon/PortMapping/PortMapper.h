#pragma once

#include "Quon/Io/Reactor.h"
#include "Quon/PortMapping/Gateway.h"

#include <condition_variable>
#include <thread>

namespace Quon {

/// Keeps a UDP port forwarded by the local router, by NAT-PMP or else UPnP, on a thread of its own since their
/// libraries block. Owned by the `Network`, and destroyed once the reactor has stopped; that gives the port back.
class PortMapper {
public:
    /// Called on the reactor with the outside address after each attempt.
    using Callback = std::function<void(std::optional<SocketAddress>)>;

    PortMapper(Reactor& reactor, std::uint16_t localPort, Callback onResult);

    /// Asks again now, because the router may be another one.
    void refresh();

private:
    void run(const std::stop_token& stop);
    std::optional<Gateway::Lease> acquire(const std::stop_token& stop);

    Reactor& reactor_;
    const std::uint16_t localPort_;
    const Callback onResult_;
    /// The router that holds our mapping.
    std::unique_ptr<Gateway> gateway_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool needsRefresh_ = false;
    std::jthread thread_;
};

} // namespace Quon

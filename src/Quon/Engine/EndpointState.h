#pragma once

#include "Quon/Endpoint.h"
#include "Quon/Engine/Mailbox.h"
#include "Quon/Engine/Monitor.h"

#include <deque>
#include <map>

namespace Quon {

struct EndpointData {
    std::vector<SocketAddress> boundSockets;
    std::vector<SocketAddress> directAddresses;
    std::optional<std::string> homeRelay;
    std::deque<Incoming> attempts;
    bool isClosed = false;
    /// The sockets are closed too, and a mapped port has been given back.
    bool isReleased = false;
};

/// Where the handles of an endpoint, on any thread, meet its engine on the network thread.
class EndpointState : public Monitor<EndpointData>, public std::enable_shared_from_this<EndpointState> {
public:
    explicit EndpointState(const NodeId& nodeId) : nodeId(nodeId) {}

    Base::Hold watchHomeRelay(Endpoint::HomeRelayCallback callback);
    void setAddress(std::optional<std::string> homeRelay, std::vector<SocketAddress> directAddresses);

    const NodeId nodeId;
    const std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();

private:
    /// Held while calling back, which is what lets a released hold promise silence. Callbacks may release holds.
    std::recursive_mutex watchMutex_;
    std::map<std::uint64_t, Endpoint::HomeRelayCallback> watchers_;
    std::uint64_t watchCount_ = 0;
    std::vector<std::string> reportedRelays_;
};

} // namespace Quon

#pragma once

#include "Quon/NodeId.h"
#include "Quon/SocketAddress.h"

#include <optional>
#include <string>
#include <vector>

namespace Quon {

/// Who an endpoint is and where it may be found. A plain value.
struct EndpointAddress {
    NodeId nodeId;
    /// The endpoint's home relay, as written in its configuration.
    std::optional<std::string> relayUrl = {};
    std::vector<SocketAddress> directAddresses = {};

    bool operator==(const EndpointAddress&) const = default;
};

} // namespace Quon

#pragma once

#include "Quon/Io/UdpSocket.h"
#include "Quon/NodeId.h"

#include <variant>

namespace Quon {

struct RelayRoute {
    /// The relay's place in the endpoint's configuration.
    std::size_t relay = 0;
    /// The key with which the peer has logged in there.
    KeyBytes peer{};

    bool operator==(const RelayRoute&) const = default;
};

/// One way for packets to reach a peer, or by which they came. A plain value.
using Link = std::variant<UdpRoute, RelayRoute>;

inline bool isDirect(const Link& link) {
    return std::holds_alternative<UdpRoute>(link);
}

} // namespace Quon

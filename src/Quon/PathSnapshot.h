#pragma once

#include <string>

namespace Quon {

/// One way to the peer of a connection, at the moment of asking. A plain value.
struct PathSnapshot {
    /// Whether the connection's packets take this path.
    bool isSelected = false;
    /// "192.0.2.1:7" or "[2001:db8::1]:7" for a direct path, the relay's URL for a relayed one.
    std::string remoteAddress;
    bool isIp = false;
    bool isRelay = false;

    bool operator==(const PathSnapshot&) const = default;
};

} // namespace Quon

#pragma once

#include "GlissarkNet/MessageChannel.h"
#include "Quon/PathSnapshot.h"

namespace GlissarkNet {

/// What a connection's paths say about its peer at one moment. Only the first selected path counts. A plain value.
class ConnectionPaths {
public:
    explicit ConnectionPaths(std::vector<Quon::PathSnapshot> paths) : paths_(std::move(paths)) {}

    [[nodiscard]] PathKind kind() const;
    [[nodiscard]] WimbraKit::NetworkScope scope(const Platform::NetworkInterfaces& interfaces) const;
    [[nodiscard]] std::optional<std::string> remoteIP() const;
    /// The IP address and port of the selected path if it is direct, or else of the first other direct one.
    [[nodiscard]] std::optional<std::string> directAddress() const;
    [[nodiscard]] std::string report() const;

private:
    [[nodiscard]] const Quon::PathSnapshot* selected() const;

    std::vector<Quon::PathSnapshot> paths_;
};

} // namespace GlissarkNet

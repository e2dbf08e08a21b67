#pragma once

#include "Base/Bytes.h"
#include "Quon/RelayUrl.h"
#include "Quon/SocketAddress.h"

#include <optional>
#include <string>
#include <vector>

namespace Quon {

/// What an endpoint uses where its options say nothing. The layer runs no servers of its own, so neither preset
/// brings a relay or contacts anything.
enum class Preset { standard, minimal };

/// The relays an endpoint may use. It never talks to another one, whatever a ticket names.
struct RelayMode {
    std::vector<RelayUrl> urls;

    static RelayMode disabled() { return {}; }
    /// Throws `Error` (`invalidRelayUrl`).
    static RelayMode custom(const std::vector<std::string>& urls);

    bool operator==(const RelayMode&) const = default;
};

/// How to bind an `Endpoint`. A plain value.
struct EndpointOptions {
    /// Unset: the standard preset.
    std::optional<Preset> preset = {};
    /// Unset: a free port on every IPv4 address, and one on every IPv6 address where the system has IPv6.
    std::optional<SocketAddress> bindAddress = {};
    /// 32 bytes. Unset: a fresh identity.
    std::optional<Base::Bytes> secretKey = {};
    /// The application protocol names accepted from diallers.
    std::vector<Base::Bytes> alpns = {};
    /// Unset: those of the preset.
    std::optional<RelayMode> relayMode = {};
    /// Whether to ask the router for a forwarded port. Unset: on. The router is asked only once a relay has shown
    /// that there is address translation in the way.
    std::optional<bool> portMapping = {};

    bool operator==(const EndpointOptions&) const = default;
};

} // namespace Quon

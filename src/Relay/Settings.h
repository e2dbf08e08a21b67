#pragma once

#include "Base/Clock.h"
#include "Quon/SocketAddress.h"

#include <span>
#include <vector>

namespace Relay {

/// How a relay is to run, as its command line says. A plain value.
struct Settings {
    /// Throws `std::invalid_argument` with a text for the person who typed them.
    static Settings fromArguments(std::span<const std::string_view> arguments);

    std::vector<Quon::SocketAddress> listenAddresses;
    /// Both are empty for a relay without TLS.
    std::string certificateFile;
    std::string keyFile;
    /// Without TLS: the "host:port" in the nodes' URL, where that is not the address they arrive at.
    std::optional<std::string> plainAuthority;

    std::size_t maxConnections = 10'000;
    /// From one IPv4 address or one IPv6 /64 network.
    std::size_t maxConnectionsPerAddress = 200;
    std::chrono::seconds loginTimeLimit = 10s;
};

extern const std::string_view usage;

} // namespace Relay

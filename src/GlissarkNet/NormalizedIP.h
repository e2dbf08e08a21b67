#pragma once

#include "WimbraKit/Transport/IPAddress.h"

namespace GlissarkNet {

/// One spelling for each IP address: without port, brackets or zone, and IPv4 where it is only mapped into IPv6.
[[nodiscard]] inline std::string normalizedIP(std::string_view socketAddress) {
    const std::string_view host = WimbraKit::IPAddress::hostPart(socketAddress);
    const auto address = WimbraKit::IPAddress::parse(host);
    return address ? WimbraKit::IPAddress::text(*address) : std::string(host.substr(0, host.find('%')));
}

} // namespace GlissarkNet

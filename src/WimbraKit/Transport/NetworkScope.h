#pragma once

#include "WimbraKit/Transport/LocalSubnet.h"

namespace WimbraKit {

/// Whether a peer is on a local network of this computer.
enum class NetworkScope { lan, remote };

/// The scope of "192.0.2.1:7" or "[2001:db8::1]:7". A link-local address is always local; a text that is no address
/// never is.
[[nodiscard]] NetworkScope networkScopeOf(std::string_view remoteAddress, std::span<const LocalSubnet> subnets);

} // namespace WimbraKit

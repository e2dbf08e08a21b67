#include "WimbraKit/Transport/NetworkScope.h"

#include "WimbraKit/Transport/IPAddress.h"

#include <algorithm>

namespace WimbraKit {

NetworkScope networkScopeOf(std::string_view remoteAddress, std::span<const LocalSubnet> subnets) {
    const auto address = IPAddress::parse(IPAddress::hostPart(remoteAddress));
    if (!address) {
        return NetworkScope::remote;
    }
    const auto holdsAddress = [&](const LocalSubnet& subnet) { return subnet.contains(*address); };
    const bool isLocal = IPAddress::isLinkLocal(*address) || std::ranges::any_of(subnets, holdsAddress);
    return isLocal ? NetworkScope::lan : NetworkScope::remote;
}

} // namespace WimbraKit

#include "WimbraKit/Transport/LocalSubnet.h"

#include "Base/Text.h"
#include "WimbraKit/Transport/IPAddress.h"

#include <algorithm>
#include <bit>

namespace WimbraKit {
namespace {

using Interface = LocalSubnet::Interface;

constexpr std::string_view virtualInterfacePrefixes[] = {"utun",  "ipsec", "ppp", "bridge", "docker",
                                                         "virbr", "br-",   "tun", "tap",    "wg"};

bool yieldsSubnet(const Interface& entry) {
    const bool isVirtual = std::ranges::any_of(virtualInterfacePrefixes,
                                               [&](std::string_view prefix) { return entry.name.starts_with(prefix); });
    const bool isShared = (entry.flags & (Interface::loopback | Interface::pointToPoint)) == 0;
    // IPv6 has no broadcast.
    const bool reachesNeighbours = entry.address.size() != 4 || (entry.flags & Interface::broadcast) != 0;
    return (entry.flags & Interface::up) != 0 && isShared && !isVirtual && reachesNeighbours &&
           entry.address.size() == entry.mask.size();
}

} // namespace

std::optional<LocalSubnet> LocalSubnet::parse(std::string_view address, std::string_view netmask) {
    auto addressBytes = IPAddress::parse(address);
    auto maskBytes = IPAddress::parse(netmask);
    if (!addressBytes || !maskBytes || addressBytes->size() != maskBytes->size()) {
        return std::nullopt;
    }
    return LocalSubnet{std::move(*addressBytes), std::move(*maskBytes)};
}

std::vector<LocalSubnet> LocalSubnet::current(const Platform::NetworkInterfaces& interfaces) {
    std::vector<LocalSubnet> subnets;
    for (const Interface& entry : interfaces.addresses()) {
        if (yieldsSubnet(entry)) {
            subnets.push_back({entry.address, entry.mask});
        }
    }
    return subnets;
}

std::string LocalSubnet::report(const Platform::NetworkInterfaces& interfaces) {
    std::vector<std::string> pieces;
    for (const Interface& entry : interfaces.addresses()) {
        const LocalSubnet subnet{entry.address, entry.mask};
        pieces.push_back(entry.name + " " + subnet.description() + (yieldsSubnet(entry) ? "" : " skipped"));
    }
    return Base::joined(pieces, ", ");
}

bool LocalSubnet::contains(Base::ByteView other) const {
    if (other.size() != address.size()) {
        return false;
    }
    for (std::size_t index = 0; index < std::min(address.size(), mask.size()); ++index) {
        if (((other[index] ^ address[index]) & mask[index]) != 0) {
            return false;
        }
    }
    return true;
}

std::string LocalSubnet::description() const {
    int prefixLength = 0;
    for (const std::uint8_t byte : mask) {
        prefixLength += std::popcount(byte);
    }
    return IPAddress::text(address) + "/" + std::to_string(prefixLength);
}

} // namespace WimbraKit

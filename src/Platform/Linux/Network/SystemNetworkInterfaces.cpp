#include "Platform/Linux/Network/SystemNetworkInterfaces.h"

#include "Base/Function.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace Platform {
namespace {

static_assert(+InterfaceAddress::up == +IFF_UP && +InterfaceAddress::broadcast == +IFF_BROADCAST &&
              +InterfaceAddress::loopback == +IFF_LOOPBACK && +InterfaceAddress::pointToPoint == +IFF_POINTOPOINT);

Base::Bytes bytesOf(const auto& address) {
    return Base::toBytes(Base::ByteView(reinterpret_cast<const std::uint8_t*>(&address), sizeof address));
}

std::optional<Base::Bytes> ipBytes(const sockaddr* address) {
    if (address && address->sa_family == AF_INET) {
        return bytesOf(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    }
    if (address && address->sa_family == AF_INET6) {
        return bytesOf(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    }
    return std::nullopt;
}

} // namespace

std::vector<InterfaceAddress> SystemNetworkInterfaces::addresses() const {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) {
        return {};
    }
    const Base::CHandle<ifaddrs, freeifaddrs> list(first);

    std::vector<InterfaceAddress> entries;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        auto address = ipBytes(entry->ifa_addr);
        auto mask = ipBytes(entry->ifa_netmask);
        if (address && mask) {
            entries.push_back(
                {entry->ifa_name, static_cast<std::int32_t>(entry->ifa_flags), std::move(*address), std::move(*mask)});
        }
    }
    return entries;
}

} // namespace Platform

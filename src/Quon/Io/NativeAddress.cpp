/*
 * Converts between `SocketAddress` and the socket address structures of the system, in both
 * directions. Ports change byte order on the way, while the bytes of an IP are copied as they
 * stand.
 */
#include "Quon/Io/NativeAddress.h"

#include <cstring>

namespace Quon {

NativeAddress::NativeAddress(const SocketAddress& address) {
    if (address.family == SocketAddress::Family::v4) {
        sockaddr_in native{.sin_family = AF_INET, .sin_port = htons(address.port)};
        std::memcpy(&native.sin_addr, address.ip.data(), sizeof(native.sin_addr));
        // The size of the family's own structure, not of the whole storage, is what the system
        // calls are given.
        size = sizeof(native);
        std::memcpy(&storage, &native, size);
    } else {
        sockaddr_in6 native{.sin6_family = AF_INET6, .sin6_port = htons(address.port), .sin6_scope_id = address.zone};
        std::memcpy(&native.sin6_addr, address.ip.data(), sizeof(native.sin6_addr));
        size = sizeof(native);
        std::memcpy(&storage, &native, size);
    }
}

std::optional<SocketAddress> fromNative(const sockaddr* native) {
    SocketAddress address;
    // The family decides how many bytes are copied, so the memory behind `native` must hold the
    // whole structure of that family.
    if (native != nullptr && native->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, native, sizeof(v4));
        std::memcpy(address.ip.data(), &v4.sin_addr, sizeof(v4.sin_addr));
        return address.withPort(ntohs(v4.sin_port));
    }
    if (native != nullptr && native->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, native, sizeof(v6));
        address.family = SocketAddress::Family::v6;
        std::memcpy(address.ip.data(), &v6.sin6_addr, sizeof(v6.sin6_addr));
        // Any other address gets zone 0, whatever scope the system filled in.
        address.zone = address.isLinkLocal() ? v6.sin6_scope_id : 0;
        return address.withPort(ntohs(v6.sin6_port));
    }
    return std::nullopt;
}

} // namespace Quon

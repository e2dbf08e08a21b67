#pragma once

#include "Quon/SocketAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace Quon {

/// A `SocketAddress` as system calls take it.
struct NativeAddress {
    NativeAddress() = default;
    explicit NativeAddress(const SocketAddress& address);

    [[nodiscard]] sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }

    sockaddr_storage storage{};
    socklen_t size = sizeof(storage);
};

/// Nothing for a null pointer or a family other than IPv4 and IPv6.
std::optional<SocketAddress> fromNative(const sockaddr* native);

} // namespace Quon

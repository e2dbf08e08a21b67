#pragma once

#include "Base/Bytes.h"

namespace Platform {

/// One IP address of one network interface.
struct InterfaceAddress {
    enum Flag : std::int32_t { up = 0x1, broadcast = 0x2, loopback = 0x8, pointToPoint = 0x10 };

    std::string name;
    std::int32_t flags = 0;
    /// In network order: 4 bytes for IPv4, 16 for IPv6.
    Base::Bytes address;
    Base::Bytes mask;

    bool operator==(const InterfaceAddress&) const = default;
};

/// This computer's network interfaces. Any thread may ask.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;

    /// Read afresh on every call; empty when the system will not tell.
    [[nodiscard]] virtual std::vector<InterfaceAddress> addresses() const = 0;
};

} // namespace Platform

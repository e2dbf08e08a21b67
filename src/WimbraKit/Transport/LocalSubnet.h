#pragma once

#include "Platform/NetworkInterfaces.h"

namespace WimbraKit {

/// The subnet of one of this computer's interfaces. A plain value.
struct LocalSubnet {
    using Interface = Platform::InterfaceAddress;

    /// In network order, both 4 or both 16 bytes.
    Base::Bytes address;
    Base::Bytes mask;

    /// Nothing unless both texts are addresses of one family.
    [[nodiscard]] static std::optional<LocalSubnet> parse(std::string_view address, std::string_view netmask);

    /// The networks that this computer is on now. Tunnels and the bridges of containers and virtual machines are left
    /// out: whoever is behind those is not in the room.
    [[nodiscard]] static std::vector<LocalSubnet> current(const Platform::NetworkInterfaces& interfaces);

    /// For diagnostics: "lo 127.0.0.1/8 skipped, eth0 192.168.1.20/24".
    [[nodiscard]] static std::string report(const Platform::NetworkInterfaces& interfaces);

    [[nodiscard]] bool contains(Base::ByteView other) const;

    /// "192.168.1.20/24".
    [[nodiscard]] std::string description() const;

    bool operator==(const LocalSubnet&) const = default;
};

} // namespace WimbraKit

#pragma once

#include "Platform/NetworkInterfaces.h"

namespace Testing {

/// A computer with the interfaces that the test gives it; none at first.
class FakeNetworkInterfaces final : public Platform::NetworkInterfaces {
public:
    [[nodiscard]] std::vector<Platform::InterfaceAddress> addresses() const override { return list; }

    /// Plugs in a network card on an IPv4 network: `addLAN({127, 0, 0, 1}, {255, 0, 0, 0})` makes loopback local.
    void addLAN(Base::Bytes address, Base::Bytes mask = {255, 255, 255, 0}) {
        using Entry = Platform::InterfaceAddress;
        list.push_back({"eth0", Entry::up | Entry::broadcast, std::move(address), std::move(mask)});
    }

    std::vector<Platform::InterfaceAddress> list;
};

} // namespace Testing

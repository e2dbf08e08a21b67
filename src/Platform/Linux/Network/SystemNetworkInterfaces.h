#pragma once

#include "Platform/NetworkInterfaces.h"

namespace Platform {

/// The kernel's list, for the network namespace of the asking thread. It has no state.
class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    [[nodiscard]] std::vector<InterfaceAddress> addresses() const override;
};

} // namespace Platform

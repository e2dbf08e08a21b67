#pragma once

#include "Base/Clock.h"
#include "Quon/SocketAddress.h"

#include <memory>

namespace Quon {

/// The local router, spoken to in one of the protocols by which it forwards a UDP port. Every call blocks, for a few
/// seconds at most. Owned and used by the thread of the `PortMapper`.
class Gateway {
public:
    struct Lease {
        SocketAddress external;
        Base::Duration lifetime;
    };

    static constexpr std::chrono::seconds wishedLifetime = 1h;

    virtual ~Gateway() = default;

    /// Asks for the forwarding, or renews it. Nothing when the router refuses or does not answer.
    virtual std::optional<Lease> map() = 0;
    virtual void unmap() = 0;
};

/// Each gives null when there is no such router.
std::unique_ptr<Gateway> findNatPmpGateway(std::uint16_t localPort);
std::unique_ptr<Gateway> findUpnpGateway(std::uint16_t localPort);

} // namespace Quon

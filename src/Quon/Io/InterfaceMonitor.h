#pragma once

#include "Base/FileDescriptor.h"
#include "Quon/Io/Reactor.h"
#include "Quon/SocketAddress.h"

#include <vector>

namespace Quon {

/// Knows the IP addresses of the interfaces that are up, and tells when they change. Used on its reactor's thread.
class InterfaceMonitor {
public:
    InterfaceMonitor(Reactor& reactor, std::function<void()> onChange);

    /// With port 0, loopback included.
    [[nodiscard]] const std::vector<SocketAddress>& addresses() const { return addresses_; }

private:
    void refresh();

    std::function<void()> onChange_;
    Base::FileDescriptor notices_;
    Base::Hold watch_;
    std::vector<SocketAddress> addresses_;
};

} // namespace Quon

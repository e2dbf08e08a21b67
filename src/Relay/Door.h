#pragma once

#include "Quon/Io/UdpSocket.h"

namespace Relay {

/// One address on which the relay listens: TCP for the nodes' connections, and UDP to tell them their address.
/// Owned by the `Server`, on the relay's one thread.
class Door {
public:
    using OnConnection = std::function<void(Base::FileDescriptor, const Quon::SocketAddress& remote)>;

    /// Port 0 takes one that is free for both. Throws `std::runtime_error`.
    Door(Quon::Reactor& reactor, const Quon::SocketAddress& address, OnConnection onConnection);

    [[nodiscard]] const Quon::SocketAddress& address() const { return udp_->address(); }

private:
    void open(const Quon::SocketAddress& address);
    void watch();
    void accept();

    Quon::Reactor& reactor_;
    OnConnection onConnection_;
    std::optional<Quon::UdpSocket> udp_;
    Base::FileDescriptor tcp_;
    Base::Hold watch_;
    Quon::Timer pause_;
};

} // namespace Relay

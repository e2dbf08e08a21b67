#pragma once

#include "Base/Bytes.h"
#include "Base/FileDescriptor.h"
#include "Quon/Io/Reactor.h"
#include "Quon/SocketAddress.h"

namespace Quon {

/// The two ends of a UDP exchange.
struct UdpRoute {
    SocketAddress remote;
    /// The IP of ours that the peer sent to. A computer with several must answer from that one, or the peer's firewall
    /// drops the answer. Unset, the system chooses.
    std::optional<SocketAddress> local = {};

    /// Which of our addresses is used does not make it another route.
    bool operator==(const UdpRoute& other) const { return remote == other.remote; }
};

/// A UDP socket of one address family that never blocks. Used on its reactor's thread.
class UdpSocket {
public:
    /// Must not destroy the socket.
    using Receiver = std::function<void(const UdpRoute&, Base::ByteView)>;

    /// Throws `Error` (`system`).
    UdpSocket(Reactor& reactor, const SocketAddress& address, Receiver receiver);
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    [[nodiscard]] const SocketAddress& address() const { return address_; }

    /// A packet that cannot be sent is lost, as it might be anywhere further on.
    void send(const UdpRoute& route, Base::ByteView packet);

private:
    void receiveBatch();

    Base::FileDescriptor descriptor_;
    SocketAddress address_;
    Receiver receiver_;
    Base::Bytes buffers_;
    Base::Hold watch_;
};

} // namespace Quon

#include "Relay/Door.h"

#include "Base/Files.h"
#include "Quon/Io/NativeAddress.h"
#include "Quon/Relaying/RelayProtocol.h"

namespace Relay {
namespace {

constexpr int triesForAFreePort = 20;
constexpr auto pauseWhenExhausted = 100ms;

Base::FileDescriptor listenOn(const Quon::SocketAddress& address) {
    Quon::NativeAddress native(address);
    Base::FileDescriptor tcp(socket(native.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    setsockopt(tcp.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (address.family == Quon::SocketAddress::Family::v6) {
        setsockopt(tcp.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    }
    if (bind(tcp.get(), native.get(), native.size) != 0 || listen(tcp.get(), SOMAXCONN) != 0) {
        Base::throwSystemError("listen on TCP " + address.text());
    }
    return tcp;
}

} // namespace

Door::Door(Quon::Reactor& reactor, const Quon::SocketAddress& address, OnConnection onConnection)
    : reactor_(reactor), onConnection_(std::move(onConnection)), pause_(reactor, [this] { watch(); }) {
    for (int tries = 1; !tcp_; ++tries) {
        try {
            open(address);
        } catch (const std::system_error&) {
            if (address.port != 0 || tries == triesForAFreePort) {
                throw;
            }
        }
    }
    watch();
}

void Door::open(const Quon::SocketAddress& address) {
    udp_.emplace(reactor_, address, [this](const Quon::UdpRoute& route, Base::ByteView packet) {
        if (const auto reply = Quon::replyToReflectionRequest(packet, route.remote)) {
            udp_->send(route, *reply);
        }
    });
    tcp_ = listenOn(udp_->address());
}

void Door::watch() {
    watch_ = reactor_.watch(tcp_.get(), [this] { accept(); });
}

void Door::accept() {
    Quon::NativeAddress remote;
    Base::FileDescriptor connection(accept4(tcp_.get(), remote.get(), &remote.size, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (connection) {
        onConnection_(std::move(connection), Quon::fromNative(remote.get()).value());
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection stays in the backlog, and would keep the loop spinning.
        watch_.release();
        pause_.setAfter(pauseWhenExhausted);
    }
}

} // namespace Relay

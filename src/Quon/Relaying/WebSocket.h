#pragma once

#include "Base/Bytes.h"
#include "Base/FileDescriptor.h"
#include "Quon/Io/Reactor.h"
#include "Quon/RelayUrl.h"
#include "Quon/Relaying/TlsContext.h"
#include "Quon/SocketAddress.h"

namespace Quon {

/// Either end of the connection between a node and a relay. Used on its reactor's thread.
///
/// It notices by itself when the other end has vanished. Its owner bounds the time that opening may take.
class WebSocket {
public:
    /// Never called from within a call to the socket, and free to destroy it.
    class Listener {
    public:
        virtual ~Listener() = default;

        virtual void opened() = 0;
        virtual void received(Base::ByteView message) = 0;
        /// The last call.
        virtual void closed(const std::string& reason) = 0;
    };

    /// The node's end: dials `url` at one of its addresses. `tls` is unset for a plain URL.
    WebSocket(Reactor& reactor, Listener& listener, const RelayUrl& url, const SocketAddress& address,
              std::optional<TlsContext> tls);
    /// The relay's end, on a connection that has just been accepted.
    WebSocket(Reactor& reactor, Listener& listener, Base::FileDescriptor accepted, std::optional<TlsContext> tls);
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    ~WebSocket();

    /// Once open, queues a frame, which shares a message with those queued beside it. A full queue drops the frame:
    /// what it carries can bear loss, but not delay.
    void send(Base::ByteView frame);
    [[nodiscard]] bool hasSentAll() const;

    [[nodiscard]] std::optional<SocketAddress> localAddress() const;
    /// Once open, what a login on this connection is bound to: a secret that only the two ends of its TLS session
    /// share or, without TLS, `authority`, the "host:port" by which the node knows the relay.
    [[nodiscard]] Base::Bytes loginBinding(std::string_view authority) const;

private:
    class Channel;
    std::shared_ptr<Channel> channel_;
};

} // namespace Quon

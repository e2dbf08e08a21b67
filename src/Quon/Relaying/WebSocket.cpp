#include "Quon/Relaying/WebSocket.h"

#include "Quon/Io/NativeAddress.h"
#include "Quon/Relaying/RelayProtocol.h"
#include "Quon/Relaying/TcpStream.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <netinet/tcp.h>

#include <list>

namespace Quon {

namespace Asio = boost::asio;
namespace Beast = boost::beast;
using Failure = boost::system::error_code;

namespace {

constexpr std::size_t largestQueue = 256 << 10;
// What the kernel may hold unsent. More would only add delay to a link that is already full.
constexpr int largestKernelQueue = 64 << 10;
// For sent bytes to be acknowledged. This also ends a peer that has stopped reading.
constexpr auto stallLimit = 10s;
// Each end pings after half of its limit, which keeps the router's mapping alive as well.
constexpr auto nodesSilenceLimit = 30s;
constexpr auto relaysSilenceLimit = 90s;

void tune(int socket) {
    const auto set = [socket](int name, int value) { setsockopt(socket, IPPROTO_TCP, name, &value, sizeof(value)); };
    set(TCP_NODELAY, 1);
    set(TCP_NOTSENT_LOWAT, largestKernelQueue);
    set(TCP_USER_TIMEOUT, stallLimit / 1ms);
}

Asio::ip::tcp::endpoint toEndpoint(const SocketAddress& address) {
    NativeAddress native(address);
    Asio::ip::tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), native.get(), native.size);
    return endpoint;
}

std::optional<SocketAddress> localAddressOf(int socket) {
    NativeAddress native;
    return getsockname(socket, native.get(), &native.size) == 0 ? fromNative(native.get()) : std::nullopt;
}

} // namespace

/// How Beast ends a stream after a close frame. Nothing depends on an orderly end of TLS.
void async_teardown(Beast::role_type, TcpStream& stream, auto&& handler) {
    Asio::post(stream.get_executor(), Beast::bind_front_handler(std::move(handler), Failure()));
}

/// Lives on after the `WebSocket`, without a listener, until its operations have been called off.
class WebSocket::Channel : public std::enable_shared_from_this<Channel> {
public:
    Channel(Reactor& reactor, Listener& listener, std::optional<TlsContext> tls)
        : listener_(&listener),
          tls_(std::move(tls)),
          stream_(reactor.context()),
          nextWrite_(reactor, [this] { write(); }) {
        stream_.binary(true);
        stream_.auto_fragment(false);
        stream_.read_message_max(largestRelayMessage);
        stream_.write_buffer_bytes(largestRelayMessage);
    }

    void dial(const RelayUrl& url, const SocketAddress& address) {
        url_ = url;
        limitSilence(nodesSilenceLimit);
        socket().async_connect(toEndpoint(address), then(&Channel::secure));
    }

    void accept(Base::FileDescriptor accepted) {
        limitSilence(relaysSilenceLimit);
        const auto protocol = toEndpoint(localAddressOf(accepted.get()).value_or(SocketAddress{})).protocol();
        Failure failure;
        if (!socket().assign(protocol, accepted.get(), failure)) {
            (void)accepted.release();
        }
        Asio::post(stream_.get_executor(), std::bind_front(then(&Channel::secure), failure));
    }

    void send(Base::ByteView frame) {
        if (queuedSize_ + frame.size() > largestQueue) {
            return;
        }
        if (queue_.empty() || queue_.back().size() + frame.size() > largestRelayMessage) {
            queue_.emplace_back();
        }
        Base::append(queue_.back(), frame);
        queuedSize_ += frame.size();
        if (writing_.empty()) {
            nextWrite_.schedule();
        }
    }

    void abandon() {
        listener_ = nullptr;
        limitSilence(Beast::websocket::stream_base::none()); // Or its timer would keep the stream alive.
        Failure ignored;
        socket().close(ignored);
    }

    [[nodiscard]] bool hasSentAll() const { return queuedSize_ == 0; }
    TcpStream& transport() { return stream_.next_layer(); }
    Asio::ip::tcp::socket& socket() { return transport().next_layer(); }

private:
    /// Goes on with the next step, unless the operation has failed or the owner has lost interest.
    struct Continuation {
        void operator()(Failure failure, std::size_t = 0) const {
            if (channel->listener_ == nullptr) {
                return;
            }
            if (failure) {
                std::exchange(channel->listener_, nullptr)->closed(channel->transport().describe(failure));
            } else {
                std::invoke(step, *channel);
            }
        }

        std::shared_ptr<Channel> channel;
        void (Channel::*step)();
    };

    Continuation then(void (Channel::*step)()) { return {shared_from_this(), step}; }

    void limitSilence(Base::Duration limit) {
        using Options = Beast::websocket::stream_base;
        // Only an end that sends pings counts those of the other as signs of life.
        stream_.set_option(Options::timeout{Options::none(), limit, true});
    }

    void secure() {
        tune(socket().native_handle());
        if (tls_) {
            transport().startTls(*tls_, url_ ? std::optional(url_->host()) : std::nullopt, then(&Channel::upgrade));
        } else {
            upgrade();
        }
    }

    void upgrade() {
        if (url_) {
            stream_.async_handshake(url_->authority(), url_->path(), then(&Channel::open));
        } else {
            stream_.async_accept(then(&Channel::open));
        }
    }

    void open() {
        read();
        listener_->opened();
    }

    void read() { stream_.async_read(message_, then(&Channel::deliver)); }

    void deliver() {
        listener_->received({static_cast<const std::uint8_t*>(message_.data().data()), message_.size()});
        message_.clear();
        if (listener_ != nullptr) {
            read();
        }
    }

    void write() {
        if (listener_ != nullptr && writing_.empty() && !queue_.empty()) {
            writing_ = std::move(queue_.front());
            queue_.pop_front();
            stream_.async_write(Asio::buffer(std::as_const(writing_)), then(&Channel::finishWrite));
        }
    }

    void finishWrite() {
        queuedSize_ -= std::exchange(writing_, {}).size();
        write();
    }

    Listener* listener_;
    std::optional<TlsContext> tls_;
    /// Set at the node's end.
    std::optional<RelayUrl> url_;
    Beast::websocket::stream<TcpStream, false> stream_;
    Beast::flat_buffer message_;
    std::list<Base::Bytes> queue_;
    Base::Bytes writing_;
    std::size_t queuedSize_ = 0;
    DeferredCall nextWrite_;
};

WebSocket::WebSocket(Reactor& reactor, Listener& listener, const RelayUrl& url, const SocketAddress& address,
                     std::optional<TlsContext> tls)
    : channel_(std::make_shared<Channel>(reactor, listener, std::move(tls))) {
    channel_->dial(url, address);
}

WebSocket::WebSocket(Reactor& reactor, Listener& listener, Base::FileDescriptor accepted, std::optional<TlsContext> tls)
    : channel_(std::make_shared<Channel>(reactor, listener, std::move(tls))) {
    channel_->accept(std::move(accepted));
}

WebSocket::~WebSocket() {
    channel_->abandon();
}

void WebSocket::send(Base::ByteView frame) {
    channel_->send(frame);
}

bool WebSocket::hasSentAll() const {
    return channel_->hasSentAll();
}

std::optional<SocketAddress> WebSocket::localAddress() const {
    return localAddressOf(channel_->socket().native_handle());
}

Base::Bytes WebSocket::loginBinding(std::string_view authority) const {
    const auto secret = channel_->transport().exportSecret("EXPORTER-quon-relay-login");
    Base::Bytes binding = Base::toBytes(secret ? "session:" : "name:");
    Base::append(binding, secret ? *secret : Base::asBytes(authority));
    return binding;
}

} // namespace Quon

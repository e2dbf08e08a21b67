#pragma once

#include "Base/Bytes.h"
#include "Base/Function.h"
#include "Quon/Relaying/TlsContext.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <openssl/ssl.h>

#include <functional>

namespace Quon {

/// A TCP connection with or without TLS, as one type of Asio stream, so that Beast is compiled only once.
/// Owned by its `WebSocket`, which keeps it alive while an operation is under way.
///
/// OpenSSL works on the socket itself. Asio's TLS stream would put 68 KB of buffers in between, which is most of what
/// an idle node costs a relay.
class TcpStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using Done = std::function<void(boost::system::error_code)>;
    using Transferred = std::function<void(boost::system::error_code, std::size_t)>;

    explicit TcpStream(boost::asio::io_context& context) : socket_(context) {}

    /// With `relayHost` this is the node's side, and the relay's certificate must be valid for that name or IP.
    void startTls(const TlsContext& context, const std::optional<std::string>& relayHost, Done done);
    /// A secret that both ends of this TLS session derive, and nobody else. Nothing without TLS.
    [[nodiscard]] std::optional<Base::Bytes> exportSecret(std::string_view label);
    /// In words, with the reason for which a certificate was rejected.
    [[nodiscard]] std::string describe(boost::system::error_code failure) const;

    // The names that Beast asks for.
    executor_type get_executor() { return socket_.get_executor(); }
    boost::asio::ip::tcp::socket& next_layer() { return socket_; }

    void async_read_some(const auto& buffers, auto&& handler) {
        read({boost::asio::buffer_sequence_begin(buffers), boost::asio::buffer_sequence_end(buffers)},
             copyable(std::move(handler)));
    }

    void async_write_some(const auto& buffers, auto&& handler) {
        write({boost::asio::buffer_sequence_begin(buffers), boost::asio::buffer_sequence_end(buffers)},
              copyable(std::move(handler)));
    }

private:
    /// A call of OpenSSL that reports how many bytes it has moved.
    using TlsCall = std::function<int(std::size_t*)>;

    template <typename Handler>
    static Transferred copyable(Handler handler) {
        return [shared = std::make_shared<Handler>(std::move(handler))](boost::system::error_code failure,
                                                                        std::size_t size) { (*shared)(failure, size); };
    }

    void read(const std::vector<boost::asio::mutable_buffer>& buffers, Transferred done);
    void write(const std::vector<boost::asio::const_buffer>& buffers, Transferred done);
    /// Makes the call again whenever the socket is ready for it, until it has succeeded or failed.
    void persist(TlsCall call, Transferred done);
    void complete(Transferred done, boost::system::error_code failure, std::size_t size = 0);

    boost::asio::ip::tcp::socket socket_;
    Base::CHandle<SSL, SSL_free> tls_;
    std::string tlsFailure_;
};

} // namespace Quon

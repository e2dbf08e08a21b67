#pragma once

#include "Base/Bytes.h"
#include "Quon/Relaying/TlsContext.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <functional>

namespace Quon {

/// A TCP connection with or without TLS, as one type of Asio stream, so that Beast is compiled only once.
/// Owned by its `WebSocket`, which keeps it alive while an operation is under way.
class TcpStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using Done = std::function<void(boost::system::error_code)>;
    using Transferred = std::function<void(boost::system::error_code, std::size_t)>;

    explicit TcpStream(boost::asio::io_context& context);
    ~TcpStream();

    /// With `relayHost` this is the node's side, and the relay's certificate must be valid for that name or IP.
    void startTls(const TlsContext& context, const std::optional<std::string>& relayHost, Done done);
    /// A secret that both ends of this TLS session derive, and nobody else. Nothing without TLS.
    [[nodiscard]] std::optional<Base::Bytes> exportSecret(std::string_view label);
    /// In words, with the reason for which a certificate was rejected.
    [[nodiscard]] std::string describe(boost::system::error_code failure);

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
    struct Tls;

    template <typename Handler>
    static Transferred copyable(Handler handler) {
        return [shared = std::make_shared<Handler>(std::move(handler))](boost::system::error_code failure,
                                                                        std::size_t size) { (*shared)(failure, size); };
    }

    void read(const std::vector<boost::asio::mutable_buffer>& buffers, Transferred done);
    void write(const std::vector<boost::asio::const_buffer>& buffers, Transferred done);

    boost::asio::ip::tcp::socket socket_;
    std::unique_ptr<Tls> tls_;
};

} // namespace Quon

#include "Quon/Relaying/TcpStream.h"

#include "Base/Crypto.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>

namespace Quon {

namespace Asio = boost::asio;

struct TcpStream::Tls : Asio::ssl::stream<Asio::ip::tcp::socket&> {
    using stream::stream;
};

TcpStream::TcpStream(Asio::io_context& context) : socket_(context) {}

TcpStream::~TcpStream() = default;

void TcpStream::startTls(const TlsContext& context, const std::optional<std::string>& relayHost, Done done) {
    tls_ = std::make_unique<Tls>(socket_, context.native());
    if (relayHost) {
        SSL* session = tls_->native_handle();
        const bool isIp = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), relayHost->c_str()) == 1;
        const bool isChecked = isIp || (SSL_set1_host(session, relayHost->c_str()) == 1 &&
                                        SSL_set_tlsext_host_name(session, relayHost->c_str()) == 1);
        if (!isChecked) {
            Asio::post(get_executor(), std::bind_front(std::move(done), Asio::error::invalid_argument));
            return;
        }
    }
    tls_->async_handshake(relayHost ? Tls::client : Tls::server, std::move(done));
}

std::optional<Base::Bytes> TcpStream::exportSecret(std::string_view label) {
    if (!tls_) {
        return std::nullopt;
    }
    Base::Bytes secret(32);
    if (SSL_export_keying_material(tls_->native_handle(), secret.data(), secret.size(), label.data(), label.size(),
                                   nullptr, 0, 0) != 1) {
        Base::fillRandom(secret); // The other end cannot agree with this, so whatever rests on it fails.
    }
    return secret;
}

std::string TcpStream::describe(boost::system::error_code failure) {
    if (failure == Asio::error::eof || failure == Asio::ssl::error::stream_truncated) {
        return "the other end has hung up";
    }
    const long verdict = tls_ ? SSL_get_verify_result(tls_->native_handle()) : X509_V_OK;
    return verdict == X509_V_OK ? failure.message()
                                : std::string("its certificate is rejected: ") + X509_verify_cert_error_string(verdict);
}

void TcpStream::read(const std::vector<Asio::mutable_buffer>& buffers, Transferred done) {
    if (tls_) {
        tls_->async_read_some(buffers, std::move(done));
    } else {
        socket_.async_read_some(buffers, std::move(done));
    }
}

void TcpStream::write(const std::vector<Asio::const_buffer>& buffers, Transferred done) {
    if (tls_) {
        tls_->async_write_some(buffers, std::move(done));
    } else {
        socket_.async_write_some(buffers, std::move(done));
    }
}

} // namespace Quon

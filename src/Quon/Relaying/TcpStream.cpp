/*
 * Offers one way to read and write, either straight on the socket or through OpenSSL on that same
 * socket. Once startTls() has made a session, the handshake, reads and writes are each wrapped as
 * a call for persist(), which repeats it when the socket is ready. Results that come without
 * waiting are posted by complete(). A TLS error is kept in tlsFailure_ for describe().
 */
#include "Quon/Relaying/TcpStream.h"

#include "Base/Crypto.h"

#include <boost/asio/post.hpp>
#include <openssl/err.h>

namespace Quon {

namespace Asio = boost::asio;
using Failure = boost::system::error_code;

namespace {

/// OpenSSL's own way of writing to a socket raises SIGPIPE when the other end has gone.
BIO* makeQuietWriter(Asio::ip::tcp::socket& socket) {
    // Made once, at the first use, and shared by all sessions; what differs is the socket that
    // each writer carries as its data.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quiet socket");
        // OpenSSL flushes its writer during a handshake and takes 0 for a failure. Nothing is
        // buffered here, so success is the right answer.
        BIO_meth_set_ctrl(made, [](BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1L : 0L; });
        BIO_meth_set_write(made, [](BIO* writer, const char* bytes, int size) {
            const int descriptor = static_cast<Asio::ip::tcp::socket*>(BIO_get_data(writer))->native_handle();
            const auto sent = static_cast<int>(send(descriptor, bytes, size, MSG_NOSIGNAL));
            BIO_clear_retry_flags(writer);
            // The retry flag makes SSL_get_error() answer WANT_WRITE, so that persist() waits;
            // without it a full send buffer would end the connection.
            if (sent < 0 && errno == EAGAIN) {
                BIO_set_retry_write(writer);
            }
            return sent;
        });
        return made;
    }();
    BIO* writer = BIO_new(method);
    if (writer != nullptr) {
        BIO_set_data(writer, &socket);
    }
    return writer;
}

bool expectHost(SSL* session, const std::string& host) {
    // Succeeds only if the text is an IP address. A name is also sent to the server as SNI, which
    // does not allow addresses.
    const bool isIp = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str()) == 1;
    return isIp || (SSL_set1_host(session, host.c_str()) == 1 && SSL_set_tlsext_host_name(session, host.c_str()) == 1);
}

} // namespace

void TcpStream::startTls(const TlsContext& context, const std::optional<std::string>& relayHost, Done done) {
    const Transferred finish = [done = std::move(done)](Failure failure, std::size_t) { done(failure); };
    tls_.reset(SSL_new(context.native()));
    Failure failure;
    // The socket must not block, because persist() relies on OpenSSL returning with WANT_READ or
    // WANT_WRITE instead of holding up the thread.
    if (!tls_ || (relayHost && !expectHost(tls_.get(), *relayHost)) || socket_.non_blocking(true, failure)) {
        complete(finish, Asio::error::invalid_argument);
        return;
    }
    // The session takes over both BIOs, but BIO_NOCLOSE leaves the descriptor to socket_, which
    // would otherwise have it closed underneath.
    SSL_set_bio(tls_.get(), BIO_new_socket(socket_.native_handle(), BIO_NOCLOSE), makeQuietWriter(socket_));
    const auto handshake = relayHost ? SSL_connect : SSL_accept;
    persist([this, handshake](std::size_t*) { return handshake(tls_.get()); }, finish);
}

void TcpStream::read(const std::vector<Asio::mutable_buffer>& buffers, Transferred done) {
    // OpenSSL fills one buffer per call, so the first with any room is used; a short read is
    // allowed here. If none has room, Asio completes the empty read itself.
    const auto room = std::find_if(buffers.begin(), buffers.end(), std::mem_fn(&Asio::mutable_buffer::size));
    if (!tls_ || room == buffers.end()) {
        socket_.async_read_some(buffers, std::move(done));
        return;
    }
    persist([this, room = *room](std::size_t* size) { return SSL_read_ex(tls_.get(), room.data(), room.size(), size); },
            std::move(done));
}

void TcpStream::write(const std::vector<Asio::const_buffer>& buffers, Transferred done) {
    if (!tls_) {
        socket_.async_write_some(buffers, std::move(done));
        return;
    }
    // In one piece, so that it makes one record, and at one address, as OpenSSL wants it for each try.
    const auto bytes = std::make_shared<Base::Bytes>(Asio::buffer_size(buffers));
    Asio::buffer_copy(Asio::buffer(*bytes), buffers);
    // The call is copyable, and each copy shares the same bytes, so the address stays the same
    // between tries.
    persist([this, bytes](std::size_t* size) { return SSL_write_ex(tls_.get(), bytes->data(), bytes->size(), size); },
            std::move(done));
}

void TcpStream::persist(TlsCall call, Transferred done) {
    // OpenSSL knows the socket by a number that may be another connection's by now.
    if (!socket_.is_open()) {
        complete(std::move(done), Asio::error::operation_aborted);
        return;
    }
    // SSL_get_error() also looks at the thread's error queue, where a leftover from another
    // session would pass for a failure of this call.
    ERR_clear_error();
    errno = 0;
    std::size_t size = 0;
    const int result = call(&size);
    // Taken at once, before later calls can change errno.
    const Failure systemFailure(errno, boost::system::system_category());
    switch (const int outcome = SSL_get_error(tls_.get(), result)) {
    case SSL_ERROR_NONE: complete(std::move(done), {}, size); break;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        // The outcome decides what to wait for, not the kind of call: a TLS read may need to write
        // first, and the reverse.
        socket_.async_wait(outcome == SSL_ERROR_WANT_READ ? socket_.wait_read : socket_.wait_write,
                           [this, call = std::move(call), done = std::move(done)](Failure failure) mutable {
                               failure ? done(failure, 0) : persist(std::move(call), std::move(done));
                           });
        break;
    case SSL_ERROR_SSL:
        tlsFailure_ = takeTlsFailure();
        complete(std::move(done), Asio::error::connection_aborted);
        break;
    // With errno still 0, the other end has closed the connection, which is reported as eof.
    default: complete(std::move(done), systemFailure ? systemFailure : Asio::error::eof);
    }
}

void TcpStream::complete(Transferred done, Failure failure, std::size_t size) {
    // Asio forbids calling a handler from within the function that starts the operation. Posting
    // also keeps a run of immediate results from nesting ever deeper.
    Asio::post(get_executor(), std::bind_front(std::move(done), failure, size));
}

std::optional<Base::Bytes> TcpStream::exportSecret(std::string_view label) {
    if (!tls_) {
        return std::nullopt;
    }
    Base::Bytes secret(32);
    if (SSL_export_keying_material(tls_.get(), secret.data(), secret.size(), label.data(), label.size(), nullptr, 0,
                                   0) != 1) {
        Base::fillRandom(secret); // The other end cannot agree with this, so whatever rests on it fails.
    }
    return secret;
}

std::string TcpStream::describe(Failure failure) const {
    // The most specific reason comes first: a rejected certificate also shows up as a TLS failure,
    // and that in turn as a mere aborted connection.
    if (const long verdict = tls_ ? SSL_get_verify_result(tls_.get()) : X509_V_OK; verdict != X509_V_OK) {
        return std::string("its certificate is rejected: ") + X509_verify_cert_error_string(verdict);
    }
    if (!tlsFailure_.empty()) {
        return "TLS failed: " + tlsFailure_;
    }
    return failure == Asio::error::eof ? "the other end has hung up" : failure.message();
}

} // namespace Quon

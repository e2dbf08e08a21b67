#include "Quon/Relaying/TlsContext.h"

#include "Quon/Error.h"

#include <boost/asio/ssl/context.hpp>

#include <fstream>

namespace Quon {
namespace {

namespace Ssl = boost::asio::ssl;

void checkRead(const std::string& what, const std::string& file, const boost::system::error_code& failure) {
    if (failure) {
        // OpenSSL has no words for a file that cannot be opened.
        const std::string reason = std::ifstream(file) ? failure.message() : std::generic_category().message(errno);
        throw Error(Error::Kind::system, "cannot use the " + what + " " + file + ": " + reason);
    }
}

} // namespace

TlsContext TlsContext::forNode() {
    const auto context = std::make_shared<Ssl::context>(Ssl::context::tlsv13_client);
    boost::system::error_code ignored; // Without a trust store, every certificate is rejected.
    context->set_default_verify_paths(ignored);
    context->set_verify_mode(Ssl::verify_peer);
    return TlsContext(context);
}

TlsContext TlsContext::forRelay(const std::string& certificateChainFile, const std::string& keyFile) {
    const auto context = std::make_shared<Ssl::context>(Ssl::context::tlsv13_server);
    SSL_CTX_set_num_tickets(context->native_handle(), 0);
    boost::system::error_code failure;
    context->use_certificate_chain_file(certificateChainFile, failure);
    checkRead("certificate", certificateChainFile, failure);
    context->use_private_key_file(keyFile, Ssl::context::pem, failure);
    checkRead("key", keyFile, failure);
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        throw Error(Error::Kind::system, "the key " + keyFile + " does not belong to the certificate");
    }
    return TlsContext(context);
}

} // namespace Quon

#include "Quon/Relaying/TlsContext.h"

#include "Quon/Error.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <system_error>

namespace Quon {

TlsContext::TlsContext() : context_(SSL_CTX_new(TLS_method()), SSL_CTX_free) {
    if (!context_) {
        throw Error(Error::Kind::system, "cannot use TLS: " + takeTlsFailure());
    }
    SSL_CTX_set_min_proto_version(native(), TLS1_3_VERSION);
    SSL_CTX_set_mode(native(), SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_read_ahead(native(), 1);
    // WebSocket messages carry their length, so a cut cannot pass for an end.
    SSL_CTX_set_options(native(), SSL_OP_IGNORE_UNEXPECTED_EOF);
}

TlsContext TlsContext::forNode() {
    const TlsContext context;
    SSL_CTX_set_default_verify_paths(context.native()); // Without a trust store, every certificate is rejected.
    SSL_CTX_set_verify(context.native(), SSL_VERIFY_PEER, nullptr);
    return context;
}

TlsContext TlsContext::forRelay(const std::string& certificateChainFile, const std::string& keyFile) {
    const TlsContext context;
    SSL_CTX_set_num_tickets(context.native(), 0);
    if (SSL_CTX_use_certificate_chain_file(context.native(), certificateChainFile.c_str()) != 1) {
        throw Error(Error::Kind::system,
                    "cannot use the certificate " + certificateChainFile + ": " + takeTlsFailure());
    }
    if (SSL_CTX_use_PrivateKey_file(context.native(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context.native()) != 1) {
        throw Error(Error::Kind::system, "cannot use the key " + keyFile + ": " + takeTlsFailure());
    }
    return context;
}

std::string takeTlsFailure() {
    const unsigned long failure = ERR_get_error();
    ERR_clear_error();
    if (ERR_SYSTEM_ERROR(failure)) {
        return std::generic_category().message(ERR_GET_REASON(failure));
    }
    const char* reason = ERR_reason_error_string(failure);
    return reason != nullptr ? reason : "an unknown failure";
}

} // namespace Quon

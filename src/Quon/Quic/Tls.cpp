/*
 * Configures GnuTLS for QUIC handshakes in which each side presents a bare Ed25519 key, and
 * decides whether the peer's key is acceptable. An identity holds the credentials, which a
 * session's constructor hands to GnuTLS along with the protocol names and callbacks. Those
 * callbacks find their way back through the session pointer, which leads to `reference_` and from
 * there to the `TlsSession`. `attachTo` must come before the handshake starts, because the hello
 * hook looks up the ngtcp2 connection. `verifyPeer` then records the key that `peer` and
 * `hasAgreed` report.
 */
#include "Quon/Quic/Tls.h"

#include "Quon/Error.h"

#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>

namespace Quon {
namespace {

// Starting from NONE leaves nothing enabled but what is listed, so a peer without raw keys or
// Ed25519 finds no common ground. QUIC forbids TLS 1.3's middlebox compatibility mode, hence the
// last flag.
constexpr const char* priorities = "NONE:+VERS-TLS1.3:+AES-128-GCM:+CHACHA20-POLY1305:+AEAD:+GROUP-X25519:"
                                   "+SIGN-EDDSA-ED25519:+CTYPE-CLI-RAWPK:+CTYPE-SRV-RAWPK:%DISABLE_TLS13_COMPAT_MODE";

// The DER that precedes the 32 bytes of an Ed25519 key (RFC 8410).
constexpr std::array<std::uint8_t, 12> publicKeyPrefix{0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                                       0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
constexpr std::array<std::uint8_t, 16> secretKeyPrefix{0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                                       0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};

// Plain concatenation gives valid DER because the key size is fixed: 12 + 32 = 44 bytes for a
// public key, 16 + 32 = 48 for a secret one.
Base::Bytes encodeKey(Base::ByteView prefix, const KeyBytes& key) {
    Base::Bytes encoded = Base::toBytes(prefix);
    Base::append(encoded, key);
    return encoded;
}

// Borrows the bytes, which must outlive the result. The cast is there only because GnuTLS has no
// datum type for constant data.
gnutls_datum_t datum(Base::ByteView bytes) {
    return {const_cast<std::uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size())};
}

// Gives nothing unless there is exactly one key of 44 bytes with the expected prefix. The size is
// compared first, so that the prefix comparison cannot read past the end.
std::optional<NodeId> presentedKey(gnutls_session_t session) {
    unsigned count = 0;
    const gnutls_datum_t* keys = gnutls_certificate_get_peers(session, &count);
    if (keys == nullptr || count != 1 || keys->size != publicKeyPrefix.size() + sizeof(KeyBytes) ||
        !std::equal(publicKeyPrefix.begin(), publicKeyPrefix.end(), keys->data)) {
        return std::nullopt;
    }
    // This runs inside a callback from GnuTLS, and an exception must not unwind through C code.
    try {
        return NodeId::fromBytes({keys->data + publicKeyPrefix.size(), sizeof(KeyBytes)});
    } catch (const Error&) {
        return std::nullopt;
    }
}

/// GnuTLS carries on when a hello lacks QUIC's extension, and ngtcp2 then aborts the process while writing the answer.
int requireTransportParameters(gnutls_session_t session, unsigned, unsigned, unsigned, const gnutls_datum_t*) {
    auto* reference = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
    // An acceptor settles on the version when it takes the parameters.
    const bool hasParameters = ngtcp2_conn_get_negotiated_version(reference->get_conn(reference)) != 0;
    return hasParameters ? 0 : GNUTLS_E_MISSING_EXTENSION;
}

} // namespace

void checkGnuTls(int result) {
    if (result < 0) {
        throw Error(Error::Kind::system, std::string("GnuTLS failed: ") + gnutls_strerror(result));
    }
}

TlsIdentity::TlsIdentity() {
    gnutls_certificate_credentials_t credentials = nullptr;
    checkGnuTls(gnutls_certificate_allocate_credentials(&credentials));
    credentials_.reset(credentials);
}

// Delegating first means that the credentials already have an owner, and are freed if a later step
// throws.
TlsIdentity::TlsIdentity(const NodeId& presented, const SecretKey& key) : TlsIdentity() {
    const Base::Bytes publicKey = encodeKey(publicKeyPrefix, presented.bytes());
    const Base::Bytes secretKey = encodeKey(secretKeyPrefix, key.bytes());
    const gnutls_datum_t publicDatum = datum(publicKey);
    const gnutls_datum_t secretDatum = datum(secretKey);
    // Without this flag GnuTLS would itself refuse a pair that does not match, which this
    // constructor leaves to the peer to reject.
    gnutls_certificate_set_flags(credentials(), GNUTLS_CERTIFICATE_SKIP_KEY_CERT_MATCH);
    checkGnuTls(gnutls_certificate_set_rawpk_key_mem(credentials(), &publicDatum, &secretDatum, GNUTLS_X509_FMT_DER,
                                                     nullptr, GNUTLS_KEY_DIGITAL_SIGNATURE, nullptr, 0, 0));
}

TlsSession::TlsSession(const TlsIdentity& identity, const std::vector<Base::Bytes>& alpns,
                       std::optional<NodeId> expectedPeer)
    : reference_{[](ngtcp2_crypto_conn_ref* self) { return static_cast<TlsSession*>(self->user_data)->connection_; },
                 this},
      expectedPeer_(expectedPeer) {
    const unsigned side = expectedPeer ? GNUTLS_CLIENT : GNUTLS_SERVER;
    gnutls_session_t session = nullptr;
    checkGnuTls(gnutls_init(&session, side | GNUTLS_ENABLE_RAWPK | GNUTLS_NO_TICKETS | GNUTLS_NO_END_OF_EARLY_DATA));
    // Owned from here on, so a throw from any check below still frees the session.
    session_.reset(session);

    if (expectedPeer) {
        checkGnuTls(ngtcp2_crypto_gnutls_configure_client_session(session));
    } else {
        checkGnuTls(ngtcp2_crypto_gnutls_configure_server_session(session));
        // A TLS server asks for no client key by default; requiring one is what makes the proof
        // mutual.
        gnutls_certificate_server_set_request(session, GNUTLS_CERT_REQUIRE);
        gnutls_handshake_set_hook_function(session, GNUTLS_HANDSHAKE_CLIENT_HELLO, GNUTLS_HOOK_POST,
                                           requireTransportParameters);
    }
    checkGnuTls(gnutls_priority_set_direct(session, priorities, nullptr));
    checkGnuTls(gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, identity.credentials()));
    // ngtcp2's GnuTLS helpers expect a `ngtcp2_crypto_conn_ref` here, not the `TlsSession` itself.
    // The pointer is to a member, so this object must stay where it is.
    gnutls_session_set_ptr(session, &reference_);
    gnutls_session_set_verify_function(session, verifyPeer);

    std::vector<gnutls_datum_t> names;
    for (const Base::Bytes& alpn : alpns) {
        names.push_back(datum(alpn));
    }
    // Mandatory, so that the handshake fails when no name is shared instead of going on without
    // one.
    checkGnuTls(gnutls_alpn_set_protocols(session, names.data(), names.size(), GNUTLS_ALPN_MANDATORY));
}

// Links both ways: ngtcp2 gets the TLS session, and `reference_` starts to yield the connection in
// place of null.
void TlsSession::attachTo(ngtcp2_conn* connection) {
    connection_ = connection;
    ngtcp2_conn_set_tls_native_handle(connection, session_.get());
}

bool TlsSession::hasAgreed() const {
    gnutls_datum_t alpn{};
    return peer_ && gnutls_alpn_get_selected_protocol(session_.get(), &alpn) == 0;
}

// Both sides must pass the same label and size. The size enters the derivation, so a shorter
// secret is not a prefix of a longer one.
Base::Bytes TlsSession::exportSecret(std::string_view label, std::size_t size) const {
    Base::Bytes secret(size);
    checkGnuTls(gnutls_prf_rfc5705(session_.get(), label.size(), label.data(), 0, nullptr, size,
                                   reinterpret_cast<char*>(secret.data())));
    return secret;
}

int TlsSession::verifyPeer(gnutls_session_t session) {
    const auto* reference = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
    auto& self = *static_cast<TlsSession*>(reference->user_data);
    const std::optional<NodeId> key = presentedKey(session);
    // An acceptor expects nobody, so this stays false and any well-formed key will do. For a
    // dialler, a missing or malformed key counts as the wrong peer too.
    self.hasMetWrongPeer_ = self.expectedPeer_ && key != self.expectedPeer_;
    if (!key || self.hasMetWrongPeer_) {
        return GNUTLS_E_CERTIFICATE_ERROR;
    }
    // Set only after the checks, so a refused key never shows up in `peer`.
    self.peer_ = key;
    return 0;
}

} // namespace Quon

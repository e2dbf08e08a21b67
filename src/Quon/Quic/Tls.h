#pragma once

#include "Base/Bytes.h"
#include "Base/Function.h"
#include "Quon/SecretKey.h"

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <vector>

namespace Quon {

/// A raw public key and its secret, in the form that GnuTLS presents. Outlives the sessions that use it.
class TlsIdentity {
public:
    /// Presents no key, which no endpoint accepts.
    TlsIdentity();
    /// No endpoint accepts this either, unless `key` belongs to `presented`.
    TlsIdentity(const NodeId& presented, const SecretKey& key);

    [[nodiscard]] gnutls_certificate_credentials_t credentials() const { return credentials_.get(); }

private:
    Base::CHandle<gnutls_certificate_credentials_st, gnutls_certificate_free_credentials> credentials_;
};

/// The TLS 1.3 handshake of one QUIC connection, in which both sides prove an Ed25519 key. Owned by its `QuicSession`.
class TlsSession {
public:
    /// With `expectedPeer` this is the dialling side, and accepts no other key.
    TlsSession(const TlsIdentity& identity, const std::vector<Base::Bytes>& alpns, std::optional<NodeId> expectedPeer);
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    void attachTo(ngtcp2_conn* connection);

    /// Whether the peer presented an acceptable key and a protocol name was agreed. Only a completed handshake shows
    /// that the peer holds that key.
    [[nodiscard]] bool hasAgreed() const;
    [[nodiscard]] bool hasMetWrongPeer() const { return hasMetWrongPeer_; }
    [[nodiscard]] const std::optional<NodeId>& peer() const { return peer_; }

    [[nodiscard]] gnutls_session_t handle() const { return session_.get(); }

    /// A secret that both sides derive from the completed handshake.
    [[nodiscard]] Base::Bytes exportSecret(std::string_view label, std::size_t size) const;

private:
    static int verifyPeer(gnutls_session_t session);

    Base::CHandle<gnutls_session_int, gnutls_deinit> session_;
    ngtcp2_crypto_conn_ref reference_;
    ngtcp2_conn* connection_ = nullptr;
    std::optional<NodeId> expectedPeer_;
    std::optional<NodeId> peer_;
    bool hasMetWrongPeer_ = false;
};

/// Throws `Error` (`system`) for a negative result of GnuTLS.
void checkGnuTls(int result);

} // namespace Quon

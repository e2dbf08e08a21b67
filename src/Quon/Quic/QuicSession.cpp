#include "Quon/Quic/QuicSession.h"

#include "Base/Crypto.h"
#include "Quon/Quic/FrameScreen.h"

#include <fmt/core.h>

#include <algorithm>

namespace Quon {
namespace {

constexpr std::size_t packetsPerFlush = 64;
// What a packet spends on its header and tag, the datagram's own framing, and the stream frame that goes with it.
constexpr std::size_t largestDatagram = packetSize - 50;
constexpr std::size_t datagramFraming = 3;
constexpr std::uint64_t streamWindow = 1 << 20;
// Short, because the acceptor needs a packet to restart its measurements.
constexpr ngtcp2_duration diallersKeepAlive = 250 * NGTCP2_MILLISECONDS;
constexpr Base::Duration shortestRestartPatience = 600ms;
constexpr Base::Duration longestRestartPatience = 2400ms;
// A peer that is gone says nothing, and the session it held is given up after this much silence. The dialler's
// keep-alives make a live connection send both ways four times a second, so it takes 24 lost in a row, twice the
// longest outage the links are built to ride out. ngtcp2 waits three probe timeouts at the least, which keeps a path
// whose round trip is over a second from tripping it.
constexpr ngtcp2_duration idleTimeout = 6 * NGTCP2_SECONDS;
constexpr ngtcp2_duration handshakeTimeout = 15 * NGTCP2_SECONDS;
// Until the handshake is done, ngtcp2 counts silence by the side's own figure alone, and after it by the shorter of the
// two. So the dialler offers the handshake's limit: an answer that a relay is slow to carry may take longer than an
// open connection may be silent, and the acceptor's figure holds once they have met.
constexpr ngtcp2_duration diallersIdleTimeout = handshakeTimeout;

/// The made-up addresses of an era. ngtcp2 measures afresh when the dialler's IP changes, not just its port.
class VirtualPath {
public:
    VirtualPath(bool isDialler, std::uint32_t era)
        : dialler_{.sin_family = AF_INET, .sin_port = htons(1), .sin_addr = {htonl(era + 2)}},
          acceptor_{.sin_family = AF_INET, .sin_port = htons(1), .sin_addr = {htonl(1)}} {
        const ngtcp2_addr dialler{reinterpret_cast<sockaddr*>(&dialler_), sizeof(dialler_)};
        const ngtcp2_addr acceptor{reinterpret_cast<sockaddr*>(&acceptor_), sizeof(acceptor_)};
        path_ = isDialler ? ngtcp2_path{dialler, acceptor} : ngtcp2_path{acceptor, dialler};
    }
    VirtualPath(const VirtualPath&) = delete;

    [[nodiscard]] const ngtcp2_path* get() const { return &path_; }

private:
    sockaddr_in dialler_;
    sockaddr_in acceptor_;
    ngtcp2_path path_;
};

ngtcp2_settings makeSettings(Time now) {
    ngtcp2_settings settings;
    ngtcp2_settings_default(&settings);
    settings.initial_ts = timestamp(now);
    settings.initial_rtt = 100 * NGTCP2_MILLISECONDS;
    settings.handshake_timeout = handshakeTimeout;
    // CUBIC collapses under random loss, and the first BBR freezes the picture for a quarter of a second in every ten,
    // when it shrinks its window to four packets to measure the round trip.
    settings.cc_algo = NGTCP2_CC_ALGO_BBR2;
    // This leaves path MTU discovery nothing to do. Never set `no_pmtud`: with it a peer can trip an assertion.
    settings.max_tx_udp_payload_size = packetSize;
    return settings;
}

ngtcp2_transport_params makeParameters() {
    ngtcp2_transport_params parameters;
    ngtcp2_transport_params_default(&parameters);
    parameters.initial_max_streams_bidi = 1;
    parameters.initial_max_stream_data_bidi_local = streamWindow;
    parameters.initial_max_stream_data_bidi_remote = streamWindow;
    parameters.initial_max_streams_uni = 1;        // The peer's escort stream.
    parameters.initial_max_stream_data_uni = 1900; // Too few bytes for the 1000 gaps at which ngtcp2 gives up.
    parameters.initial_max_data = 2 * streamWindow;
    parameters.max_idle_timeout = idleTimeout;
    parameters.max_datagram_frame_size = packetSize;
    return parameters;
}

/// Probes share the links with QUIC and are told from it by their small first byte. On every other connection ngtcp2
/// would clear the bit that keeps its own first byte large, and it has no setting against that but the peer's consent.
void keepFixedBitSet(ngtcp2_conn* connection) {
    if (const ngtcp2_transport_params* peer = ngtcp2_conn_get_remote_transport_params(connection)) {
        const_cast<ngtcp2_transport_params*>(peer)->grease_quic_bit = 0;
    }
}

void checkQuic(int result) {
    if (result != 0) {
        throw Error(Error::Kind::system, std::string("ngtcp2 failed: ") + ngtcp2_strerror(result));
    }
}

bool isEscort(StreamId id) {
    return ngtcp2_is_bidi_stream(id) == 0;
}

std::string alertName(std::uint64_t alert) {
    const char* name = gnutls_alert_get_name(static_cast<gnutls_alert_description_t>(alert));
    return name != nullptr ? name : fmt::format("alert {}", alert);
}

} // namespace

struct QuicSession::Callbacks {
    static QuicSession& session(void* self) { return *static_cast<QuicSession*>(self); }

    static int decrypt(std::uint8_t* frames, const ngtcp2_crypto_aead* aead, const ngtcp2_crypto_aead_ctx* context,
                       const std::uint8_t* sealed, std::size_t size, const std::uint8_t* nonce, std::size_t nonceSize,
                       const std::uint8_t* header, std::size_t headerSize) {
        const int result =
            ngtcp2_crypto_decrypt_cb(frames, aead, context, sealed, size, nonce, nonceSize, header, headerSize);
        if (result != 0 || hasLongHeader({header, headerSize})) {
            return result;
        }
        return screenFrames({frames, size - aead->max_overhead}) ? 0 : NGTCP2_ERR_DECRYPT;
    }

    static int retryReceived(ngtcp2_conn* connection, const ngtcp2_pkt_hd* header, void* self) {
        session(self).hasAdvanced_ = true;
        return ngtcp2_crypto_recv_retry_cb(connection, header, self);
    }

    static int handshakeReceived(ngtcp2_conn* connection, ngtcp2_crypto_level level, std::uint64_t offset,
                                 const std::uint8_t* data, std::size_t size, void* self) {
        session(self).hasAdvanced_ = true;
        return ngtcp2_crypto_recv_crypto_data_cb(connection, level, offset, data, size, self);
    }

    /// The dialler gets here before the acceptor has seen its key, so it waits for the confirmation.
    static int handshakeCompleted(ngtcp2_conn* connection, void* self) {
        if (!session(self).tls_.hasAgreed()) {
            return NGTCP2_ERR_CALLBACK_FAILURE;
        }
        session(self).isEstablished_ = !session(self).isDialler_;
        ngtcp2_conn_set_keep_alive_timeout(connection, session(self).isDialler_ ? diallersKeepAlive : 0);
        if (StreamId escort = 0; ngtcp2_conn_open_uni_stream(connection, &escort, nullptr) == 0) {
            session(self).writer_.setEscort(escort);
        }
        return 0;
    }

    static int handshakeConfirmed(ngtcp2_conn*, void* self) {
        session(self).isEstablished_ = session(self).tls_.hasAgreed();
        return 0;
    }

    static int issueId(ngtcp2_conn*, ngtcp2_cid* id, std::uint8_t* resetToken, std::size_t, void* self) {
        *id = makeConnectionId(session(self).route_);
        Base::fillRandom({resetToken, NGTCP2_STATELESS_RESET_TOKENLEN});
        return 0;
    }

    static int pathValidated(ngtcp2_conn*, std::uint32_t, const ngtcp2_path* path, ngtcp2_path_validation_result result,
                             void* self) {
        const VirtualPath current(session(self).isDialler_, session(self).era_);
        if (result == NGTCP2_PATH_VALIDATION_RESULT_SUCCESS && ngtcp2_path_eq(path, current.get()) != 0) {
            session(self).restartDeadline_ = Time::max();
        }
        return 0;
    }

    static int streamOpened(ngtcp2_conn*, StreamId id, void* self) {
        if (!isEscort(id)) {
            session(self).writer_.addStream(id);
            session(self).listener_.streamOpened(id);
        }
        return 0;
    }

    static int streamReceived(ngtcp2_conn*, std::uint32_t flags, StreamId id, std::uint64_t, const std::uint8_t* data,
                              std::size_t size, void* self, void*) {
        if (isEscort(id)) {
            session(self).markRead(id, size);
        } else {
            session(self).listener_.streamReceived(id, {data, size}, (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0);
        }
        return 0;
    }

    static int streamAcknowledged(ngtcp2_conn*, StreamId id, std::uint64_t, std::uint64_t count, void* self, void*) {
        if (!isEscort(id)) {
            session(self).writer_.acknowledge(id, count);
            session(self).listener_.streamAcknowledged(id, count);
        }
        return 0;
    }

    static int streamReset(ngtcp2_conn*, StreamId id, std::uint64_t, std::uint64_t, void* self, void*) {
        if (!isEscort(id)) {
            session(self).listener_.streamReset(id);
        }
        return 0;
    }

    static int streamClosed(ngtcp2_conn*, std::uint32_t, StreamId id, std::uint64_t, void* self, void*) {
        if (!isEscort(id)) {
            session(self).writer_.removeStream(id);
            session(self).listener_.streamClosed(id);
        }
        return 0;
    }

    static int datagramReceived(ngtcp2_conn*, std::uint32_t, const std::uint8_t* data, std::size_t size, void* self) {
        session(self).listener_.datagramReceived({data, size});
        return 0;
    }

    static int datagramLost(ngtcp2_conn*, std::uint64_t, void* self) {
        session(self).hasLostDatagrams_ = true;
        return 0;
    }

    static void fillRandom(std::uint8_t* bytes, std::size_t size, const ngtcp2_rand_ctx*) {
        Base::fillRandom({bytes, size});
    }

    static constexpr ngtcp2_callbacks table{
        .client_initial = ngtcp2_crypto_client_initial_cb,
        .recv_client_initial = ngtcp2_crypto_recv_client_initial_cb,
        .recv_crypto_data = handshakeReceived,
        .handshake_completed = handshakeCompleted,
        .encrypt = ngtcp2_crypto_encrypt_cb,
        .decrypt = decrypt,
        .hp_mask = ngtcp2_crypto_hp_mask_cb,
        .recv_stream_data = streamReceived,
        .acked_stream_data_offset = streamAcknowledged,
        .stream_open = streamOpened,
        .stream_close = streamClosed,
        .recv_retry = retryReceived,
        .rand = fillRandom,
        .get_new_connection_id = issueId,
        .update_key = ngtcp2_crypto_update_key_cb,
        .path_validation = pathValidated,
        .stream_reset = streamReset,
        .handshake_confirmed = handshakeConfirmed,
        .delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb,
        .delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb,
        .recv_datagram = datagramReceived,
        .lost_datagram = datagramLost,
        .get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb,
        .version_negotiation = ngtcp2_crypto_version_negotiation_cb,
    };
};

QuicSession::QuicSession(Listener& listener, const TlsIdentity& identity, const NodeId& peer, const Base::Bytes& alpn,
                         Time now, Time began)
    : listener_(listener), isDialler_(true), tls_(identity, {alpn}, peer) {
    const ngtcp2_cid destination = makeConnectionId(randomRoute());
    const ngtcp2_cid source = makeConnectionId(route_);
    ngtcp2_settings settings = makeSettings(now);
    // ngtcp2 counts from the session's first moment, and the limit from the dial's.
    const auto spent = static_cast<ngtcp2_duration>(Base::Duration(now - began).count());
    settings.handshake_timeout -= std::min(spent, handshakeTimeout - 1);
    ngtcp2_transport_params parameters = makeParameters();
    parameters.max_idle_timeout = diallersIdleTimeout;
    ngtcp2_conn* connection = nullptr;
    checkQuic(ngtcp2_conn_client_new(&connection, &destination, &source, VirtualPath(true, era_).get(),
                                     NGTCP2_PROTO_VER_V1, &Callbacks::table, &settings, &parameters, nullptr, this));
    connection_.reset(connection);
    tls_.attachTo(connection);
}

QuicSession::QuicSession(Listener& listener, const TlsIdentity& identity, const OpeningPacket& opening,
                         const std::vector<Base::Bytes>& alpns, Time now)
    : listener_(listener), isDialler_(false), tls_(identity, alpns, std::nullopt) {
    const ngtcp2_cid source = makeConnectionId(route_);
    ngtcp2_settings settings = makeSettings(now);
    ngtcp2_transport_params parameters = makeParameters();
    parameters.original_dcid = opening.destinationBeforeRetry.value_or(opening.destination);
    if (opening.destinationBeforeRetry) {
        parameters.retry_scid = opening.destination;
        parameters.retry_scid_present = 1;
        // The token has been checked, and is kept from ngtcp2: it would drop every Initial packet without one, and a
        // dialler that gives up writes its close without one.
    }
    ngtcp2_conn* connection = nullptr;
    checkQuic(ngtcp2_conn_server_new(&connection, &opening.source, &source, VirtualPath(false, era_).get(),
                                     NGTCP2_PROTO_VER_V1, &Callbacks::table, &settings, &parameters, nullptr, this));
    connection_.reset(connection);
    tls_.attachTo(connection);
}

bool QuicSession::receive(Base::ByteView packet, Time now) {
    const int result = ngtcp2_conn_read_pkt(connection_.get(), VirtualPath(isDialler_, era_).get(), nullptr,
                                            packet.data(), packet.size(), timestamp(now));
    if (result != 0) {
        fail(result, now);
    }
    keepFixedBitSet(connection_.get());
    return std::exchange(hasAdvanced_, false);
}

bool QuicSession::flush(Time now, const PacketSink& send) {
    const bool stoppedEarly = writePackets(now, send);
    inFlightAfterFlush_ = statistics().bytes_in_flight;
    return stoppedEarly;
}

ngtcp2_conn_stat QuicSession::statistics() const {
    ngtcp2_conn_stat statistics{};
    ngtcp2_conn_get_conn_stat(connection_.get(), &statistics);
    return statistics;
}

std::size_t QuicSession::datagramAllowance(Time now) {
    const ngtcp2_conn_stat current = statistics();
    if (inFlightAfterFlush_ && current.bytes_in_flight < *inFlightAfterFlush_) {
        window_.landed(*inFlightAfterFlush_ - current.bytes_in_flight, now);
    }
    if (current.min_rtt != UINT64_MAX) {
        window_.measured(Base::Duration(current.latest_rtt), now);
    }
    if (std::exchange(hasLostDatagrams_, false)) {
        window_.lost(now);
    }
    return window_.allowance(current.cwnd, now);
}

bool QuicSession::writePackets(Time now, const PacketSink& send) {
    std::array<std::uint8_t, packetSize> buffer;
    const std::size_t burst = std::max<std::size_t>(ngtcp2_conn_get_send_quantum(connection_.get()) / packetSize, 1);
    const auto paceAsOf = [&](Time sent) {
        // Before that, the rate is a guess that would hold up the handshake.
        if (isEstablished_) {
            ngtcp2_conn_update_pkt_tx_time(connection_.get(), timestamp(sent));
        }
    };
    // Packets that nothing of ours follows are paced from when they went, once there is more: a timer for them would
    // wake the thread after every lone one only to find nothing to send.
    const auto pace = [&] {
        if (writer_.hasUnsent()) {
            paceAsOf(now);
        } else {
            unpacedSince_ = now;
        }
    };
    if (const auto sent = std::exchange(unpacedSince_, std::nullopt)) {
        paceAsOf(*sent);
        // Mostly their time has passed, and ngtcp2 only forgets it when it handles what has expired.
        if (expiry() <= now) {
            expire(now);
        }
    }
    const std::size_t allowance = datagramAllowance(now);
    for (std::size_t count = 1; count <= packetsPerFlush; ++count) {
        const std::uint64_t inFlight = statistics().bytes_in_flight;
        const std::size_t next = writer_.nextDatagramSize();
        const bool isHeld = inFlight > 0 && inFlight + next > allowance;
        writer_.holdDatagrams(isHeld);
        if (isHeld && next > 0) {
            window_.held(now);
        }
        const ngtcp2_ssize size = writer_.write(connection_.get(), buffer, timestamp(now));
        if (size == NGTCP2_ERR_NO_VIABLE_PATH && !isDialler_) {
            // An outage has kept ngtcp2 from proving a made-up path, which is no reason to give the connection up.
            restartMeasurements(now);
            return false;
        }
        if (size < 0) {
            fail(static_cast<int>(size), now);
        }
        if (size == 0) {
            if (count > 1) {
                pace();
            }
            return false;
        }
        send(Base::ByteView(buffer).first(size));
        if (count % burst == 0) {
            pace();
        }
    }
    pace();
    return true;
}

Time QuicSession::expiry() const {
    const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(connection_.get());
    return expiry >= timestamp(restartDeadline_) ? restartDeadline_ : Time(Base::Duration(expiry));
}

void QuicSession::expire(Time now) {
    // Until an address is validated, next to nothing may be sent to it. When ngtcp2's first challenges are lost, that
    // little goes to other packets, and it never gets round to the next ones.
    if (now >= restartDeadline_) {
        beginEra(now, std::min(2 * restartPatience_, longestRestartPatience));
    }
    if (const int result = ngtcp2_conn_handle_expiry(connection_.get(), timestamp(now)); result != 0) {
        fail(result, now);
    }
}

void QuicSession::close(std::uint64_t errorCode, Base::ByteView reason, Time now) {
    ngtcp2_connection_close_error cause{};
    ngtcp2_connection_close_error_set_application_error(&cause, std::min<std::uint64_t>(errorCode, NGTCP2_MAX_VARINT),
                                                        reason.data(), std::min(reason.size(), packetSize / 2));
    writeClose(cause, now);
}

void QuicSession::writeClose(const ngtcp2_connection_close_error& cause, Time now) {
    closePacket_.resize(packetSize);
    const ngtcp2_ssize size = ngtcp2_conn_write_connection_close(
        connection_.get(), nullptr, nullptr, closePacket_.data(), closePacket_.size(), &cause, timestamp(now));
    closePacket_.resize(std::max<ngtcp2_ssize>(size, 0));
}

void QuicSession::fail(int libraryError, Time now) {
    ngtcp2_connection_close_error cause{};
    switch (libraryError) {
    case NGTCP2_ERR_DRAINING: throw causeGivenByPeer();
    case NGTCP2_ERR_IDLE_CLOSE:
        if (ngtcp2_conn_get_handshake_completed(connection_.get()) != 0) {
            throw Error(Error::Kind::timedOut, "the peer has fallen silent");
        }
        // The dialler's silence runs out with its handshake's limit, and ngtcp2 looks at the silence first.
        [[fallthrough]];
    case NGTCP2_ERR_HANDSHAKE_TIMEOUT: throw Error(Error::Kind::timedOut, "the peer did not answer in time");
    case NGTCP2_ERR_DROP_CONN:
    case NGTCP2_ERR_RETRY: throw Error(Error::Kind::protocol, "the attempt does not begin a handshake");
    case NGTCP2_ERR_CRYPTO: {
        const std::uint8_t alert = ngtcp2_conn_get_tls_alert(connection_.get());
        ngtcp2_connection_close_error_set_transport_error_tls_alert(&cause, alert, nullptr, 0);
        writeClose(cause, now);
        throw Error(Error::Kind::handshake, tls_.hasMetWrongPeer() ? "another node answered than the one dialled"
                                                                   : "the handshake failed: " + alertName(alert));
    }
    default:
        ngtcp2_connection_close_error_set_transport_error_liberr(&cause, libraryError, nullptr, 0);
        writeClose(cause, now);
        throw Error(isEstablished_ ? Error::Kind::protocol : Error::Kind::handshake,
                    std::string("QUIC failed: ") + ngtcp2_strerror(libraryError));
    }
}

Error QuicSession::causeGivenByPeer() const {
    ngtcp2_connection_close_error cause{};
    ngtcp2_conn_get_connection_close_error(connection_.get(), &cause);
    const std::uint64_t code = cause.error_code;
    if (cause.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION) {
        return {Error::Kind::closedByPeer, fmt::format("the peer closed the connection with code {}", code), code};
    }
    // An application's own code is withheld until the handshake is over.
    if (code == NGTCP2_CONNECTION_REFUSED || code == NGTCP2_INVALID_TOKEN || code == NGTCP2_APPLICATION_ERROR) {
        return {Error::Kind::refused, "the peer refused the connection"};
    }
    if (code >> 8 == NGTCP2_CRYPTO_ERROR >> 8) {
        return {Error::Kind::handshake, "the peer ended the handshake: " + alertName(code & 0xff)};
    }
    return {Error::Kind::protocol, fmt::format("the peer reported QUIC error {:#x}", code)};
}

void QuicSession::restartMeasurements(Time now) {
    beginEra(now, shortestRestartPatience);
}

void QuicSession::beginEra(Time now, Base::Duration patience) {
    window_.forget();
    inFlightAfterFlush_.reset();
    ++era_;
    restartPatience_ = patience;
    restartDeadline_ = now + patience;
}

RouteId QuicSession::peerRoute() const {
    return routeOf(*ngtcp2_conn_get_dcid(connection_.get()));
}

std::optional<Base::Duration> QuicSession::roundTripTime() const {
    const ngtcp2_conn_stat current = statistics();
    return current.min_rtt == UINT64_MAX ? std::nullopt : std::optional(Base::Duration(current.smoothed_rtt));
}

std::optional<std::size_t> QuicSession::maxDatagramSize() const {
    const std::uint64_t frameSize = ngtcp2_conn_get_remote_transport_params(connection_.get())->max_datagram_frame_size;
    if (frameSize <= datagramFraming) {
        return std::nullopt;
    }
    return std::min<std::uint64_t>(frameSize - datagramFraming, largestDatagram);
}

std::uint64_t QuicSession::streamsLeft() const {
    return ngtcp2_conn_get_streams_bidi_left(connection_.get());
}

void QuicSession::openStream() {
    StreamId id = 0;
    checkQuic(ngtcp2_conn_open_bidi_stream(connection_.get(), &id, nullptr));
    writer_.addStream(id);
}

void QuicSession::allowMoreStreams(std::uint64_t count) {
    ngtcp2_conn_extend_max_streams_bidi(connection_.get(), count);
}

void QuicSession::markRead(StreamId id, std::size_t count) {
    ngtcp2_conn_extend_max_stream_offset(connection_.get(), id, count);
    ngtcp2_conn_extend_max_offset(connection_.get(), count);
}

} // namespace Quon

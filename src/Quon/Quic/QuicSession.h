#pragma once

#include "Quon/Error.h"
#include "Quon/Quic/DatagramWindow.h"
#include "Quon/Quic/PacketWriter.h"
#include "Quon/Quic/Packets.h"
#include "Quon/Quic/Tls.h"

namespace Quon {

/// One QUIC connection as a state machine: packets in, packets out, no socket and no timer. Used on one thread.
///
/// It never sees a real address. The link is chosen beneath it, and it is shown made-up addresses that change only
/// when its round-trip time and congestion window are to be measured afresh.
///
/// `receive`, `flush` and `expire` throw `Error` when the connection ends; only `closePacket` is of use after that.
class QuicSession {
public:
    /// Called from within `receive`, and must not call back into the session.
    class Listener {
    public:
        virtual ~Listener() = default;

        virtual void streamOpened(StreamId) {}
        virtual void streamReceived(StreamId, Base::ByteView, bool /*isLast*/) {}
        virtual void streamAcknowledged(StreamId, std::size_t /*count*/) {}
        virtual void streamReset(StreamId) {}
        virtual void streamClosed(StreamId) {}
        virtual void datagramReceived(Base::ByteView) {}
    };

    using PacketSink = std::function<void(Base::ByteView)>;

    /// Dials `peer`.
    QuicSession(Listener& listener, const TlsIdentity& identity, const NodeId& peer, const Base::Bytes& alpn, Time now)
        : QuicSession(listener, identity, peer, alpn, now, now) {}
    /// Dials `peer` again, for a dial that began at `began`: the handshake keeps the time limit that it had from then.
    QuicSession(Listener& listener, const TlsIdentity& identity, const NodeId& peer, const Base::Bytes& alpn, Time now,
                Time began);
    /// Accepts an attempt, whose bytes are then to be given to `receive`.
    QuicSession(Listener& listener, const TlsIdentity& identity, const OpeningPacket& opening,
                const std::vector<Base::Bytes>& alpns, Time now);
    QuicSession(const QuicSession&) = delete;
    QuicSession& operator=(const QuicSession&) = delete;

    /// Answers whether the packet took the handshake a step further.
    bool receive(Base::ByteView packet, Time now);
    /// Sends what may be sent now. Answers true when it stopped early, to let others have the thread.
    bool flush(Time now, const PacketSink& send);
    /// When `expire` is due.
    [[nodiscard]] Time expiry() const;
    void expire(Time now);

    void close(std::uint64_t errorCode, Base::ByteView reason, Time now);
    /// What tells the peer that the connection has ended; empty when nothing needs to be said.
    [[nodiscard]] const Base::Bytes& closePacket() const { return closePacket_; }

    /// Forgets the round-trip time, the window and the back-off as of the dialler's next packet, which is never far
    /// off. For the accepting side, which is the one that sends video.
    ///
    /// To ngtcp2 this looks like a change of address by the dialler's router. A real migration would reset both sides,
    /// but this version loses count of its connection IDs when one overlaps a failed one, and then closes or aborts.
    void restartMeasurements(Time now);

    /// Whether each side has accepted the other's key.
    [[nodiscard]] bool isEstablished() const { return isEstablished_; }
    [[nodiscard]] const TlsSession& tls() const { return tls_; }
    [[nodiscard]] RouteId route() const { return route_; }
    [[nodiscard]] RouteId peerRoute() const;
    [[nodiscard]] std::optional<Base::Duration> roundTripTime() const;
    [[nodiscard]] std::optional<std::size_t> maxDatagramSize() const;

    [[nodiscard]] PacketWriter& outgoing() { return writer_; }
    /// How many more streams the peer allows.
    [[nodiscard]] std::uint64_t streamsLeft() const;
    void openStream();
    void allowMoreStreams(std::uint64_t count);
    /// Lets the peer send as many bytes again as have been read.
    void markRead(StreamId id, std::size_t count);

private:
    struct Callbacks;

    bool writePackets(Time now, const PacketSink& send);
    [[nodiscard]] ngtcp2_conn_stat statistics() const;
    /// What may be in flight when a datagram goes in this flush, once what has left the flight since the last, the
    /// latest round trip and any lost datagrams are noted.
    [[nodiscard]] std::size_t datagramAllowance(Time now);
    void beginEra(Time now, Base::Duration patience);
    [[noreturn]] void fail(int libraryError, Time now);
    [[nodiscard]] Error causeGivenByPeer() const;
    void writeClose(const ngtcp2_connection_close_error& cause, Time now);

    Listener& listener_;
    const bool isDialler_;
    const RouteId route_ = randomRoute();
    TlsSession tls_;
    PacketWriter writer_;
    DatagramWindow window_;
    std::optional<std::uint64_t> inFlightAfterFlush_;
    /// Since the last datagram allowance.
    bool hasLostDatagrams_ = false;
    /// Numbers the dialler's made-up address. It only goes up, so no peer can lead ngtcp2 back to a former path.
    std::uint32_t era_ = 0;
    /// While ngtcp2 has yet to validate that address: when to give it another, and how long that one will have.
    Time restartDeadline_ = Time::max();
    Base::Duration restartPatience_ = {};
    /// When the last packets went, if their pacing has yet to be applied.
    std::optional<Time> unpacedSince_;
    bool hasAdvanced_ = false;
    bool isEstablished_ = false;
    Base::Bytes closePacket_;
    Base::CHandle<ngtcp2_conn, ngtcp2_conn_del> connection_;
};

} // namespace Quon

#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"
#include "Base/Task.h"
#include "Quon/Error.h"
#include "Quon/NodeId.h"
#include "Quon/PathSnapshot.h"
#include "Quon/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quon {

class ConnectionState;

/// A QUIC connection to a peer that has proved its key.
///
/// A handle: cheap to copy and usable from any thread. When the last copy and the last of its streams are gone, the
/// connection closes with code 0. Tasks may outlive the handle, resume on the awaiting task's executor and can be
/// cancelled. Once the connection has ended they throw the `Error` that ended it.
class Connection {
public:
    /// Gets each datagram on the network thread; the bytes are valid during the call only. It must not block or throw.
    using DatagramHandler = std::function<void(Base::ByteView)>;

    explicit Connection(std::shared_ptr<ConnectionState> state) : state_(std::move(state)) {}

    [[nodiscard]] NodeId remoteNodeId() const;
    /// The selected path and the others known to work; none once the connection has ended.
    [[nodiscard]] std::vector<PathSnapshot> paths() const;
    /// The smoothed round-trip time; nothing while the selected path has not been measured.
    [[nodiscard]] std::optional<std::uint64_t> rttMillis() const;

    /// The longest that a peer which is still there goes unheard. Both sides ping the selected link every 250 ms and
    /// answer each other's pings, and a link that stays silent for 1.2 s is given up for another one: this leaves room
    /// for that change, a round trip on the new link, and a busy thread. A peer silent for longer has gone, or is cut
    /// off: the connection still waits for it, but nothing that needs the peer now can count on it.
    static constexpr Base::Duration longestLiveSilence = 2s;

    /// How long ago the peer last proved that it is there, by a packet that only it could have sent and that was no
    /// replay. Nothing once the connection has ended. It sends nothing and ends nothing: only the idle timeout gives a
    /// silent peer up.
    [[nodiscard]] std::optional<Base::Duration> silence() const;

    /// Ends the connection at once, after one attempt to send what is queued. The peer fails with `closedByPeer` and
    /// this code. Does nothing when the connection has already ended.
    void close(std::uint64_t errorCode, Base::ByteView reason = {}) const;
    /// Waits for the end of the connection and returns its cause.
    Base::Task<Error> closed() const;

    /// Waits while the peer allows no further stream. The peer learns of the stream with the first bytes written.
    Base::Task<BidirectionalStream> openBidirectionalStream() const;
    Base::Task<BidirectionalStream> acceptBidirectionalStream() const;
    /// How many streams the peer may have open; 1 at first. QUIC cannot take back what it has allowed, so a lower
    /// count takes effect as streams end.
    void setMaxIncomingBidirectionalStreams(std::uint64_t count) const;
    /// The layer offers no unidirectional streams and hands on none: any count but 0 throws `Error` (`misuse`).
    void setMaxIncomingUnidirectionalStreams(std::uint64_t count) const;

    /// Nothing when the peer takes no datagrams. The same on every path.
    [[nodiscard]] std::optional<std::uint64_t> maxDatagramSize() const;
    /// Free bytes of the send buffer, in which datagrams wait for congestion control.
    [[nodiscard]] std::uint64_t datagramSendBufferSpace() const;
    /// Returns as soon as at most `bytes` wait in the send buffer: pacing without polling.
    Base::Task<> datagramBacklogAtMost(std::uint64_t bytes) const;
    /// Queues a datagram. It suspends only while the send buffer is full, and a run of calls wakes the network thread
    /// once. Throws `Error` (`datagramTooLarge`, `datagramsUnsupported`).
    Base::Task<> sendDatagram(Base::Bytes datagram) const;
    /// The same for a batch, of which nothing is sent when one datagram is too large.
    Base::Task<> sendDatagrams(std::vector<Base::Bytes> datagrams) const;
    /// Queues a datagram without waiting, on the calling thread. False, with nothing queued, while the send buffer is
    /// full or once the connection has ended. Throws `Error` (`datagramTooLarge`, `datagramsUnsupported`).
    bool trySendDatagram(Base::Bytes& datagram) const;

    /// The next datagram. Unread ones are dropped, oldest first, beyond 64 KiB, or 2 MiB once this has been called.
    Base::Task<Base::Bytes> readDatagram() const;
    /// Takes datagrams without a change of thread, in place of `readDatagram`, beginning with the unread ones.
    /// The handler is released on the network thread when the connection ends; a call may still be under way when
    /// `close` returns, so it must own what it uses.
    void setDatagramHandler(DatagramHandler handler) const;

private:
    std::shared_ptr<ConnectionState> state_;
};

} // namespace Quon

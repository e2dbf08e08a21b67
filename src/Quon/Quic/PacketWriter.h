#pragma once

#include "Base/Bytes.h"

#include <ngtcp2/ngtcp2.h>

#include <deque>
#include <map>

namespace Quon {

using StreamId = std::int64_t;

/// Holds the stream data and datagrams of one connection until ngtcp2 is done with them, and packs them into packets.
/// Owned by its `QuicSession`.
///
/// This version of ngtcp2 arms no probe timer for a packet of datagrams alone: once a whole window of them is lost, it
/// never sends again. So each such packet also carries one byte of a stream of the layer's own, the escort, which the
/// peer throws away. An empty frame on another stream will not do: it is not sent again as a probe, except at offset 0,
/// where losing two of them trips an assertion.
class PacketWriter {
public:
    void setEscort(StreamId id) { escort_ = id; }
    void addStream(StreamId id) { streams_[id]; }
    void removeStream(StreamId id) { streams_.erase(id); }
    void queue(StreamId id, Base::Bytes bytes);
    void finish(StreamId id);
    void acknowledge(StreamId id, std::size_t count);

    void queueDatagram(Base::Bytes datagram) { datagrams_.push_back(std::move(datagram)); }
    /// Held datagrams wait, while stream data goes on.
    void holdDatagrams(bool isHeld) { areDatagramsHeld_ = isHeld; }
    [[nodiscard]] std::size_t nextDatagramSize() const { return datagrams_.empty() ? 0 : datagrams_.front().size(); }
    /// The bytes of the datagrams that have left since the last call.
    std::size_t takeSentDatagramBytes();

    /// Whether stream data or datagrams wait to be sent, or a stream to be finished.
    [[nodiscard]] bool hasUnsent() const;

    /// The size of the packet written to `buffer`, 0 when nothing may be sent now, or an error of ngtcp2.
    ngtcp2_ssize write(ngtcp2_conn* connection, std::span<std::uint8_t> buffer, ngtcp2_tstamp now);

private:
    struct Stream {
        [[nodiscard]] Base::ByteView unsent() const;

        /// ngtcp2 points into these until they are acknowledged.
        std::deque<Base::Bytes> chunks;
        std::size_t acknowledgedOfFirst = 0;
        std::size_t sendingChunk = 0;
        std::size_t sentOfChunk = 0;
        bool isFinishing = false;
        bool isShut = false;
    };
    using Entry = std::pair<const StreamId, Stream>;

    struct Packet {
        /// Gives the result of ngtcp2, and how much of `data` it took, if it wrote a frame at all.
        std::pair<ngtcp2_ssize, std::optional<std::size_t>> addStreamFrame(StreamId id, Base::ByteView data,
                                                                           bool isLast);

        ngtcp2_conn* connection;
        std::span<std::uint8_t> buffer;
        ngtcp2_tstamp now;
        bool hasStreamFrame = false;
    };

    Entry* streamWithData(ngtcp2_conn* connection);
    static ngtcp2_ssize addStreamData(Packet& packet, Entry& entry);
    ngtcp2_ssize addEscortByte(Packet& packet);
    ngtcp2_ssize addDatagram(Packet& packet);

    std::map<StreamId, Stream> streams_;
    std::deque<Base::Bytes> datagrams_;
    std::optional<StreamId> escort_;
    std::size_t sentDatagramBytes_ = 0;
    bool isStreamsTurn_ = false;
    bool areDatagramsHeld_ = false;
};

} // namespace Quon

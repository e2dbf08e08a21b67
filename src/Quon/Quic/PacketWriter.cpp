/*
 * Packs queued stream data and datagrams into one packet per call of `write`, which adds frames
 * for as long as ngtcp2 answers `NGTCP2_ERR_WRITE_MORE`. Stream chunks stay in place until
 * `acknowledge` has counted them off, while `sendingChunk` and `sentOfChunk` mark how far sending
 * has got. A datagram leaves its queue as soon as a packet has taken it.
 */
#include "Quon/Quic/PacketWriter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Quon {
namespace {

ngtcp2_vec asVector(Base::ByteView bytes) {
    return {const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

// The peer limits the connection as a whole as well as each stream, and data needs room under
// both.
bool hasCredit(ngtcp2_conn* connection, StreamId id) {
    return ngtcp2_conn_get_max_data_left(connection) > 0 && ngtcp2_conn_get_max_stream_data_left(connection, id) > 0;
}

// These errors concern one stream and not the connection, so the packet can go on without it.
bool meansShut(ngtcp2_ssize result) {
    return result == NGTCP2_ERR_STREAM_SHUT_WR || result == NGTCP2_ERR_STREAM_NOT_FOUND;
}

} // namespace

Base::ByteView PacketWriter::Stream::unsent() const {
    return sendingChunk < chunks.size() ? Base::ByteView(chunks[sendingChunk]).subspan(sentOfChunk) : Base::ByteView();
}

void PacketWriter::queue(StreamId id, Base::Bytes bytes) {
    // An empty chunk would look to `unsent` like the end of the data, and hold up the chunks
    // behind it.
    if (const auto found = streams_.find(id); found != streams_.end() && !bytes.empty()) {
        found->second.chunks.push_back(std::move(bytes));
    }
}

void PacketWriter::finish(StreamId id) {
    if (const auto found = streams_.find(id); found != streams_.end()) {
        found->second.isFinishing = true;
    }
}

void PacketWriter::acknowledge(StreamId id, std::size_t count) {
    const auto found = streams_.find(id);
    if (found == streams_.end()) {
        return;
    }
    Stream& stream = found->second;
    stream.acknowledgedOfFirst += count;
    // Acknowledgements need not match chunks: with chunks of 100 and 50 bytes sent, 120
    // acknowledged bytes free the first and leave 20 counted against the second. `sendingChunk` is
    // an index, so it moves down with each chunk removed.
    while (stream.sendingChunk > 0 && stream.acknowledgedOfFirst >= stream.chunks.front().size()) {
        stream.acknowledgedOfFirst -= stream.chunks.front().size();
        stream.chunks.pop_front();
        --stream.sendingChunk;
    }
}

std::size_t PacketWriter::takeSentDatagramBytes() {
    return std::exchange(sentDatagramBytes_, 0);
}

ngtcp2_ssize PacketWriter::write(ngtcp2_conn* connection, std::span<std::uint8_t> buffer, ngtcp2_tstamp now) {
    // Taking turns keeps a large message from freezing the picture, and a keyframe from delaying a message.
    isStreamsTurn_ = !isStreamsTurn_;
    Packet packet{connection, buffer, now};
    ngtcp2_ssize result = NGTCP2_ERR_WRITE_MORE;
    while (result == NGTCP2_ERR_WRITE_MORE) {
        const bool hasDatagram = !datagrams_.empty() && !areDatagramsHeld_;
        // The turn only decides who goes first. Whatever room one kind leaves in the packet, the
        // other may fill.
        Entry* entry = isStreamsTurn_ || !hasDatagram ? streamWithData(connection) : nullptr;
        if (entry != nullptr) {
            result = addStreamData(packet, *entry);
        } else if (hasDatagram) {
            result = addDatagram(packet);
        } else {
            // Nothing more to add: this completes a packet begun above, or sends what ngtcp2 has
            // of its own, such as acknowledgements.
            result = ngtcp2_conn_write_pkt(connection, nullptr, nullptr, buffer.data(), buffer.size(), now);
        }
    }
    return result;
}

bool PacketWriter::hasUnsent() const {
    // Held datagrams and streams without credit count too.
    return !datagrams_.empty() || std::ranges::any_of(streams_, [](const Entry& entry) {
        const Stream& stream = entry.second;
        return !stream.isShut && (!stream.unsent().empty() || stream.isFinishing);
    });
}

PacketWriter::Entry* PacketWriter::streamWithData(ngtcp2_conn* connection) {
    for (Entry& entry : streams_) {
        const auto& [id, stream] = entry;
        // A stream whose data is all sent needs only its end marked, which takes no credit.
        if (!stream.isShut && (stream.unsent().empty() ? stream.isFinishing : hasCredit(connection, id))) {
            return &entry;
        }
    }
    return nullptr;
}

std::pair<ngtcp2_ssize, std::optional<std::size_t>>
PacketWriter::Packet::addStreamFrame(StreamId id, Base::ByteView data, bool isLast) {
    const ngtcp2_vec vector = asVector(data);
    const std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_MORE | (isLast ? NGTCP2_WRITE_STREAM_FLAG_FIN : 0);
    // Stays -1 when no frame was written, whereas 0 means a frame without data, as one that only
    // ends a stream.
    ngtcp2_ssize taken = -1;
    const ngtcp2_ssize result = ngtcp2_conn_writev_stream(connection, nullptr, nullptr, buffer.data(), buffer.size(),
                                                          &taken, flags, id, &vector, data.empty() ? 0 : 1, now);
    hasStreamFrame |= taken >= 0;
    return {result, taken >= 0 ? std::optional<std::size_t>(taken) : std::nullopt};
}

ngtcp2_ssize PacketWriter::addStreamData(Packet& packet, Entry& entry) {
    auto& [id, stream] = entry;
    const Base::ByteView data = stream.unsent();
    const bool isLast = stream.isFinishing && stream.sendingChunk + 1 >= stream.chunks.size();
    const auto [result, taken] = packet.addStreamFrame(id, data, isLast);
    // The end is sent only along with the last byte. If 300 of a last chunk of 500 bytes fit, the
    // stream stays open here and the other 200 carry the end later.
    stream.isShut = meansShut(result) || (isLast && taken == data.size());
    stream.sentOfChunk += taken.value_or(0);
    if (taken == data.size() && !data.empty()) {
        ++stream.sendingChunk;
        stream.sentOfChunk = 0;
    }
    return meansShut(result) ? NGTCP2_ERR_WRITE_MORE : result;
}

ngtcp2_ssize PacketWriter::addEscortByte(Packet& packet) {
    // Static, since ngtcp2 keeps pointing at stream data until it is acknowledged.
    static constexpr std::array<std::uint8_t, 1> byte{};
    const ngtcp2_ssize result = packet.addStreamFrame(*escort_, byte, false).first;
    if (meansShut(result)) {
        escort_.reset();
        return NGTCP2_ERR_WRITE_MORE;
    }
    return result;
}

ngtcp2_ssize PacketWriter::addDatagram(Packet& packet) {
    // The escort goes in first. `write` then comes round again, finds `hasStreamFrame` set and
    // adds the datagram itself.
    if (!packet.hasStreamFrame && escort_ && hasCredit(packet.connection, *escort_)) {
        return addEscortByte(packet);
    }
    const ngtcp2_vec vector = asVector(datagrams_.front());
    int isTaken = 0;
    const ngtcp2_ssize result = ngtcp2_conn_writev_datagram(
        packet.connection, nullptr, nullptr, packet.buffer.data(), packet.buffer.size(), &isTaken,
        NGTCP2_WRITE_DATAGRAM_FLAG_MORE, 0, &vector, vector.len == 0 ? 0 : 1, packet.now);
    // A datagram that did not fit stays at the front for a later packet.
    if (isTaken != 0) {
        sentDatagramBytes_ += vector.len;
        datagrams_.pop_front();
    }
    return result;
}

} // namespace Quon

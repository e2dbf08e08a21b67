#include "Quon/Quic/PacketWriter.h"

#include <utility>

namespace Quon {
namespace {

ngtcp2_vec asVector(Base::ByteView bytes) {
    return {const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace

Base::ByteView PacketWriter::Stream::unsent() const {
    return sendingChunk < chunks.size() ? Base::ByteView(chunks[sendingChunk]).subspan(sentOfChunk) : Base::ByteView();
}

void PacketWriter::queue(StreamId id, Base::Bytes bytes) {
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
        Entry* entry = isStreamsTurn_ || datagrams_.empty() ? streamWithData(connection) : nullptr;
        if (entry != nullptr) {
            const Stream& stream = entry->second;
            const bool isLast = stream.isFinishing && stream.sendingChunk + 1 >= stream.chunks.size();
            result = addStreamFrame(packet, *entry, stream.unsent(), isLast);
        } else if (!datagrams_.empty()) {
            result = addDatagram(packet);
        } else {
            result = ngtcp2_conn_write_pkt(connection, nullptr, nullptr, buffer.data(), buffer.size(), now);
        }
    }
    return result;
}

PacketWriter::Entry* PacketWriter::streamWithData(ngtcp2_conn* connection) {
    for (Entry& entry : streams_) {
        const auto& [id, stream] = entry;
        const auto hasCredit = [&] {
            return ngtcp2_conn_get_max_data_left(connection) > 0 &&
                   ngtcp2_conn_get_max_stream_data_left(connection, id) > 0;
        };
        if (!stream.isShut && (stream.unsent().empty() ? stream.isFinishing : hasCredit())) {
            return &entry;
        }
    }
    return nullptr;
}

PacketWriter::Entry* PacketWriter::openStream() {
    for (Entry& entry : streams_) {
        if (!entry.second.isShut) {
            return &entry;
        }
    }
    return nullptr;
}

ngtcp2_ssize PacketWriter::addStreamFrame(Packet& packet, Entry& entry, Base::ByteView data, bool isLast) {
    auto& [id, stream] = entry;
    const ngtcp2_vec vector = asVector(data);
    const std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_MORE | (isLast ? NGTCP2_WRITE_STREAM_FLAG_FIN : 0);
    ngtcp2_ssize taken = -1;
    const ngtcp2_ssize result =
        ngtcp2_conn_writev_stream(packet.connection, nullptr, nullptr, packet.buffer.data(), packet.buffer.size(),
                                  &taken, flags, id, &vector, data.empty() ? 0 : 1, packet.now);
    if (result == NGTCP2_ERR_STREAM_SHUT_WR || result == NGTCP2_ERR_STREAM_NOT_FOUND) {
        stream.isShut = true;
        return NGTCP2_ERR_WRITE_MORE;
    }
    if (taken >= 0) {
        const bool hasTakenAll = static_cast<std::size_t>(taken) == data.size();
        packet.hasStreamFrame = true;
        stream.isShut = isLast && hasTakenAll;
        stream.sentOfChunk += taken;
        if (hasTakenAll && !data.empty()) {
            ++stream.sendingChunk;
            stream.sentOfChunk = 0;
        }
    }
    return result;
}

ngtcp2_ssize PacketWriter::addDatagram(Packet& packet) {
    // This version of ngtcp2 arms no probe timer for a packet of datagrams alone: once a whole window of them is lost,
    // it never sends again. An empty stream frame makes the packet one that it watches over.
    if (Entry* entry = packet.hasStreamFrame ? nullptr : openStream()) {
        return addStreamFrame(packet, *entry, {}, false);
    }
    const ngtcp2_vec vector = asVector(datagrams_.front());
    int isTaken = 0;
    const ngtcp2_ssize result = ngtcp2_conn_writev_datagram(
        packet.connection, nullptr, nullptr, packet.buffer.data(), packet.buffer.size(), &isTaken,
        NGTCP2_WRITE_DATAGRAM_FLAG_MORE, 0, &vector, vector.len == 0 ? 0 : 1, packet.now);
    if (isTaken != 0) {
        sentDatagramBytes_ += vector.len;
        datagrams_.pop_front();
    }
    return result;
}

} // namespace Quon

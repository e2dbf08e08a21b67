/*
 * Walks the frames of one packet in place, reading just enough of each to find where the next
 * begins. `screenFrames` takes the type byte, `skipBody` moves the reader past the rest, and the
 * stretch between is overwritten when its type is unwanted. One unknown type or failed read
 * rejects the whole packet, though earlier frames may have been overwritten by then.
 */
#include "Quon/Quic/FrameScreen.h"

#include "Quon/Wire.h"

// The frames are those of RFC 9000, section 19, and RFC 9221.
namespace Quon {
namespace {

enum Type : std::uint8_t {
    padding = 0x00,
    ping = 0x01,
    ack = 0x02,
    ackWithCounts = 0x03,
    resetStream = 0x04,
    stopSending = 0x05,
    crypto = 0x06,
    newToken = 0x07,
    firstStream = 0x08,
    lastStream = 0x0f,
    maxData = 0x10,
    maxStreamData = 0x11,
    maxBidirectionalStreams = 0x12,
    maxUnidirectionalStreams = 0x13,
    dataBlocked = 0x14,
    streamDataBlocked = 0x15,
    bidirectionalStreamsBlocked = 0x16,
    unidirectionalStreamsBlocked = 0x17,
    newConnectionId = 0x18,
    retireConnectionId = 0x19,
    pathChallenge = 0x1a,
    pathResponse = 0x1b,
    transportClose = 0x1c,
    applicationClose = 0x1d,
    handshakeDone = 0x1e,
    lastDatagram = 0x30,
    datagram = 0x31,
};

// The top two bits of the first byte tell how many bytes follow: 0, 1, 3 or 7. So 0x41 0x02 has
// one more byte, and gives 1 << 8 | 2 = 258.
std::uint64_t readNumber(WireReader& reader) {
    const auto first = reader.integer<std::uint8_t>();
    std::uint64_t value = first & 0x3f;
    for (const std::uint8_t byte : reader.bytes((1U << (first >> 6)) - 1)) {
        value = value << 8 | byte;
    }
    return value;
}

void skipNumbers(WireReader& reader, std::uint64_t count) {
    // The count can come from the packet and be huge, so the loop ends with the first failed read.
    for (; count > 0 && !reader.hasFailed(); --count) {
        readNumber(reader);
    }
}

void skipNumbersAndBytes(WireReader& reader, std::uint64_t count) {
    skipNumbers(reader, count);
    reader.bytes(readNumber(reader));
}

/// Answers false for an unknown type.
bool skipBody(WireReader& reader, std::uint8_t type) {
    if (type >= firstStream && type <= lastStream) {
        const bool hasOffset = (type & 0x04) != 0;
        const bool hasLength = (type & 0x02) != 0;
        skipNumbers(reader, hasOffset ? 2 : 1);
        reader.bytes(hasLength ? readNumber(reader) : reader.remaining());
        return true;
    }
    switch (type) {
    case padding:
    case ping:
    case handshakeDone: break;
    case ack:
    case ackWithCounts:
        skipNumbers(reader, 2);
        // The number read here counts the further ranges, each of two numbers, after a first range
        // of one. Two further ranges with counts make 1 + 4 + 3 = 8 numbers to skip.
        skipNumbers(reader, 1 + 2 * readNumber(reader) + (type == ackWithCounts ? 3 : 0));
        break;
    case maxData:
    case maxBidirectionalStreams:
    case maxUnidirectionalStreams:
    case dataBlocked:
    case bidirectionalStreamsBlocked:
    case unidirectionalStreamsBlocked:
    case retireConnectionId: skipNumbers(reader, 1); break;
    case stopSending:
    case maxStreamData:
    case streamDataBlocked: skipNumbers(reader, 2); break;
    case resetStream: skipNumbers(reader, 3); break;
    case newToken:
    case datagram: skipNumbersAndBytes(reader, 0); break;
    case crypto:
    case applicationClose: skipNumbersAndBytes(reader, 1); break;
    case transportClose: skipNumbersAndBytes(reader, 2); break;
    case newConnectionId:
        skipNumbers(reader, 2);
        // The ID follows its own length byte, and a reset token of 16 bytes follows the ID.
        reader.bytes(reader.integer<std::uint8_t>() + 16);
        break;
    case pathChallenge:
    case pathResponse: reader.bytes(8); break;
    case lastDatagram: reader.rest(); break;
    default: return false;
    }
    return true;
}

} // namespace

bool screenFrames(std::span<std::uint8_t> frames) {
    for (WireReader reader(frames); !reader.isComplete();) {
        // Taken before the type is read, so that it starts at the type byte.
        const std::span<std::uint8_t> rest = frames.last(reader.remaining());
        const auto type = reader.integer<std::uint8_t>();
        if (!skipBody(reader, type) || reader.hasFailed()) {
            return false;
        }
        if (type == newConnectionId || type == retireConnectionId || type == crypto || type == newToken) {
            // The length stays the same, so the frames behind keep their place: a retirement of
            // two bytes becomes one ping and one byte of padding.
            std::fill_n(rest.begin(), rest.size() - reader.remaining(), padding);
            rest.front() = ping; // So that it is acknowledged, and not sent for ever.
        }
    }
    return true;
}

} // namespace Quon

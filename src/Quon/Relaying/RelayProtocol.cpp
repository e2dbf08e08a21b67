/*
 * Turns relay frames and UDP reflection packets into bytes and back. A frame is a type byte, a
 * 16-bit size and a body, and a message holds such frames back to back. Decoding is all or
 * nothing: one malformed frame discards the whole message, while a frame of unknown type is passed
 * over. The reflection functions cover the request, the relay's reply to it and the reading of
 * that reply.
 */
#include "Quon/Relaying/RelayProtocol.h"

#include "Base/Function.h"
#include "Quon/Links/PacketKind.h"
#include "Quon/Wire.h"

namespace Quon {
namespace {

using namespace RelayFrames;

enum class Type : std::uint8_t { challenge = 1, login = 2, welcome = 3, packet = 4 };

constexpr std::size_t frameHeaderSize = 3;
constexpr std::size_t reflectionRequestSize = 40;

// Joins up to two parts into one body, so a login takes 3 + 32 + 64 = 99 bytes and a welcome just
// 3. The size field has 16 bits, and the decoder refuses bodies above 32 + 1400 = 1432 bytes, so
// callers have to stay below that.
Base::Bytes frame(Type type, Base::ByteView first = {}, Base::ByteView second = {}) {
    Base::Bytes bytes;
    bytes.reserve(frameHeaderSize + first.size() + second.size());
    bytes.push_back(static_cast<std::uint8_t>(type));
    appendInteger(bytes, static_cast<std::uint16_t>(first.size() + second.size()));
    Base::append(bytes, first);
    Base::append(bytes, second);
    return bytes;
}

} // namespace

Base::Bytes encodeRelayFrame(const RelayFrame& relayFrame) {
    return std::visit(Base::Overloaded{
                          [](const Challenge& challenge) { return frame(Type::challenge, challenge.nonce); },
                          [](const Login& login) { return frame(Type::login, login.key, login.signature); },
                          [](const Welcome&) { return frame(Type::welcome); },
                          [](const Packet& packet) { return frame(Type::packet, packet.peer, packet.payload); },
                      },
                      relayFrame);
}

std::optional<std::vector<RelayFrame>> decodeRelayMessage(Base::ByteView message) {
    std::vector<RelayFrame> frames;
    for (WireReader reader(message); !reader.isComplete();) {
        const Type type{reader.integer<std::uint8_t>()};
        const auto size = reader.integer<std::uint16_t>();
        WireReader body(reader.bytes(size));
        switch (type) {
        case Type::challenge: frames.emplace_back(Challenge{body.array<32>()}); break;
        case Type::login: frames.emplace_back(Login{body.array<32>(), body.array<64>()}); break;
        case Type::welcome: frames.emplace_back(Welcome{}); break;
        case Type::packet: frames.emplace_back(Packet{body.array<32>(), body.rest()}); break;
        // Consumes the unknown body, which would otherwise count as incomplete below. The size
        // limit holds for it too.
        default: body.rest();
        }
        // Checked once per frame, after all its reads. A body must be used up exactly: a welcome
        // with a size of 1 leaves a byte over and is refused.
        if (reader.hasFailed() || !body.isComplete() || size > sizeof(KeyBytes) + largestRelayedPacket) {
            return std::nullopt;
        }
    }
    return frames;
}

Base::Bytes loginStatement(const Challenge& challenge, Base::ByteView binding) {
    // The same key signs TLS handshakes, whose statements begin with spaces.
    Base::Bytes statement = Base::toBytes("quon relay login 1:");
    // The nonce has a fixed length, so it is unambiguous where the binding begins.
    Base::append(statement, challenge.nonce);
    Base::append(statement, binding);
    return statement;
}

Base::Bytes encodeReflectionRequest(const ReflectionId& id) {
    Base::Bytes packet{static_cast<std::uint8_t>(PacketKind::reflectionRequest)};
    Base::append(packet, id);
    // The kind and the id take 1 + 12 = 13 bytes; the other 27 are padding, without which the
    // relay would not reply.
    packet.resize(reflectionRequestSize);
    return packet;
}

std::optional<Base::Bytes> replyToReflectionRequest(Base::ByteView packet, const SocketAddress& sender) {
    WireReader reader(packet);
    // A longer request is accepted as well, but only its id is echoed, so the reply does not grow
    // with it.
    if (packet.size() < reflectionRequestSize ||
        PacketKind{reader.integer<std::uint8_t>()} != PacketKind::reflectionRequest) {
        return std::nullopt;
    }
    Base::Bytes reply{static_cast<std::uint8_t>(PacketKind::reflectionReply)};
    Base::append(reply, reader.bytes(sizeof(ReflectionId)));
    appendAddress(reply, sender);
    return reply;
}

std::optional<Reflection> decodeReflection(Base::ByteView packet) {
    WireReader reader(packet);
    if (PacketKind{reader.integer<std::uint8_t>()} != PacketKind::reflectionReply) {
        return std::nullopt;
    }
    const Reflection reflection{reader.array<sizeof(ReflectionId)>(), reader.address()};
    // Bytes after the address make the whole packet invalid.
    return reader.isComplete() ? std::optional(reflection) : std::nullopt;
}

} // namespace Quon

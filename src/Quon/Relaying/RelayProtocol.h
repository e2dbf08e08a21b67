#pragma once

#include "Base/Bytes.h"
#include "Quon/NodeId.h"
#include "Quon/SocketAddress.h"

#include <variant>
#include <vector>

// What a node and a relay say to each other. docs/relay.md describes the bytes.
namespace Quon {

/// Of a WebSocket message, which holds any number of whole frames. It fits one TLS record.
constexpr std::size_t largestRelayMessage = 16'000;
constexpr std::size_t largestRelayedPacket = 1400;

namespace RelayFrames {

/// The relay's first word.
struct Challenge {
    std::array<std::uint8_t, 32> nonce;
};

/// The node's answer: a signature of the `loginStatement`.
struct Login {
    KeyBytes key;
    Signature signature;
};

struct Welcome {};

/// On its way to the relay it names the receiver; on its way from there, the sender.
struct Packet {
    KeyBytes peer;
    /// Points into the message that it was read from.
    Base::ByteView payload;
};

} // namespace RelayFrames

using RelayFrame = std::variant<RelayFrames::Challenge, RelayFrames::Login, RelayFrames::Welcome, RelayFrames::Packet>;

Base::Bytes encodeRelayFrame(const RelayFrame& frame);
/// Nothing when any part of the message is malformed. Frames of later versions are skipped.
std::optional<std::vector<RelayFrame>> decodeRelayMessage(Base::ByteView message);

/// What a node signs to log in. `binding` ties it to the relay that the node is talking to, so that one relay cannot
/// have its visitors answer the challenges of another.
Base::Bytes loginStatement(const RelayFrames::Challenge& challenge, Base::ByteView binding);

/// Over UDP, to the same port number, a relay tells each sender the address that it sees.
using ReflectionId = std::array<std::uint8_t, 12>;

struct Reflection {
    ReflectionId id;
    SocketAddress address;
};

Base::Bytes encodeReflectionRequest(const ReflectionId& id);
/// Nothing unless this is a request. The reply is shorter than the request, so it cannot amplify an attack.
std::optional<Base::Bytes> replyToReflectionRequest(Base::ByteView packet, const SocketAddress& sender);
std::optional<Reflection> decodeReflection(Base::ByteView packet);

} // namespace Quon

/*
 * Logs a member in with a real signature, adds a stranger that does not log in, and gives both the
 * same message. One callback hears what the relay tells either of them and checks it, while the
 * UDP functions are tried on the same bytes.
 */
#include "Check.h"
#include "Quon/SecretKey.h"
#include "Relay/Visit.h"

// The input is one message, sent to the relay by a stranger and by a node that has logged in, and one UDP packet.
namespace {

using namespace Quon::RelayFrames;

const Quon::SecretKey key = Quon::SecretKey::fromBytes(Base::Bytes(32, 1));
const Quon::KeyBytes id = key.nodeId().bytes();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Base::ByteView input(data, size);
    Challenge challenge{};
    std::size_t forwardedCount = 0;
    const auto hear = [&](Base::ByteView message) {
        const auto frames = Quon::decodeRelayMessage(message);
        Fuzz::check(frames && frames->size() == 1, "the relay sends well-formed frames");
        if (const auto* received = std::get_if<Challenge>(&frames->front())) {
            challenge = *received;
        } else if (const auto* packet = std::get_if<Packet>(&frames->front())) {
            // The member is the only node logged in, so no other key can be the sender's.
            Fuzz::check(packet->peer == id, "a packet bears the key of the node that sent it");
            ++forwardedCount;
        }
    };
    const Relay::Visit::Line line{hear, [] { Fuzz::check(false, "nobody takes the member's place"); }};

    Relay::Directory directory;
    Relay::Visit member(directory, {}, line);
    // Signed before the stranger exists, because a challenge sent to that visit would overwrite
    // this one in the shared variable.
    const Login login{id, key.sign(Quon::loginStatement(challenge, {}))};
    Fuzz::check(member.receive(Quon::encodeRelayFrame(login)), "an honest login works");

    Relay::Visit stranger(directory, {}, line);
    (void)stranger.receive(input);
    // Must precede the member's turn, since the member may rightly send packets, even to itself.
    Fuzz::check(!stranger.isLoggedIn() && forwardedCount == 0, "a stranger gets nowhere");
    (void)member.receive(input);

    if (const auto reply = Quon::replyToReflectionRequest(input, Quon::SocketAddress::fromText("[fe80::1%1]:7"))) {
        // A UDP sender's address can be forged, so a larger reply would multiply traffic towards
        // somebody else.
        Fuzz::check(reply->size() <= size && Quon::decodeReflection(*reply), "a reply is readable and no larger");
    }
    (void)Quon::decodeReflection(input);
    return 0;
}

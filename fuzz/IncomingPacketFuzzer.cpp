#include "Check.h"
#include "Quon/Engine/Engine.h"
#include "Quon/Wire.h"

// The input is a series of packets, each after a byte of flags and two of length. They go to an endpoint that accepts
// whatever looks like an attempt and, as if a connected peer had sealed them, to the choice of links.
namespace {

using namespace Quon;

const Base::Bytes alpn = Base::toBytes("fuzz/0");
const SecretKey key = SecretKey::fromBytes(Base::Bytes(32, 1));

/// Chance would never come up with a packet that decrypts, so the input can be laid over a real one.
Base::Bytes overOpeningPacket(Base::ByteView changes) {
    static const Base::Bytes genuine = [] {
        QuicSession::Listener listener;
        const TlsIdentity identity(key.nodeId(), key);
        Base::Bytes packet;
        QuicSession(listener, identity, key.nodeId(), alpn, Clock::now()).flush(Clock::now(), [&](Base::ByteView sent) {
            packet = Base::toBytes(sent);
        });
        return packet;
    }();
    Base::Bytes packet = genuine;
    for (std::size_t index = 0; index < std::min(changes.size(), packet.size()); ++index) {
        packet[index] ^= changes[index];
    }
    return packet;
}

struct SilentPeer final : LinkChooser::Listener {
    void sendProbe(const Link&, const Probe& probe) override {
        Fuzz::check(decodeProbe(encodeProbe(probe)).has_value(), "our own probes can be read");
    }
    [[nodiscard]] std::vector<SocketAddress> ownAddresses() const override { return {}; }
    void linkRenewed() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Answers go to port 0, which the system refuses to send to.
    const SocketAddress nowhere = SocketAddress::fromText("127.0.0.1:0");
    const auto state = std::make_shared<EndpointState>(key.nodeId());
    Engine engine(state, {.bindAddress = nowhere, .alpns = {alpn}}, key);
    SilentPeer peer;
    Time now = Clock::now();
    LinkChooser chooser(peer, size % 2 == 0, RelayRoute{}, {}, now);

    WireReader input({data, size});
    for (std::uint64_t count = 1; !input.isComplete() && !input.hasFailed(); ++count) {
        const auto flags = input.integer<std::uint8_t>();
        const Base::ByteView bytes = input.bytes(input.integer<std::uint16_t>() % 1500);
        const Base::Bytes packet = (flags & 1) != 0 ? overOpeningPacket(bytes) : Base::toBytes(bytes);

        const auto attempt = (flags & 2) != 0 ? engine.reception().admit(UdpRoute{nowhere}, packet) : nullptr;
        if (attempt && (flags & 4) != 0) {
            engine.reception().retry(*attempt);
        } else if (attempt) {
            engine.accept(*attempt, std::make_shared<ConnectionState>(state->mailbox));
        } else {
            engine.packetReceived(UdpRoute{nowhere}, packet);
        }

        if (const auto probe = decodeProbe(packet)) {
            const Link link = (flags & 8) != 0 ? Link(UdpRoute{nowhere.withPort(flags)}) : RelayRoute{};
            chooser.receive(link, *probe, count, now);
            chooser.tick(now += LinkChooser::tickInterval);
            Fuzz::check(chooser.selected() == Link(RelayRoute{}), "no link is selected before it has echoed its nonce");
        }
    }
    state->mailbox->close();
    engine.run();
    return 0;
}

#include "Quon/Quic/QuicSession.h"
#include "Quon/Wire.h"

// Anyone can complete a handshake, with a key made up for it, and then send whatever frames it likes. The input is a
// byte that picks the victim and how far the handshake has come, and a series of such packets: a byte of flags for what
// the victim does meanwhile, a byte of length, and the frames.
namespace {

using namespace Quon;

constexpr std::size_t largestPayload = 100;
std::optional<Base::ByteView> forgedPayload;

struct Side {
    void speakTo(Side& other, Time now) {
        session->flush(now, [&](Base::ByteView packet) { other.session->receive(packet, now); });
    }

    QuicSession::Listener listener;
    std::optional<QuicSession> session;
};

void forge(Side& attacker, Side& victim, Base::ByteView frames, Time now) {
    // Something to overwrite. During the handshake, what it sends again must do.
    if (attacker.session->isEstablished()) {
        attacker.session->outgoing().queueDatagram(Base::Bytes(largestPayload));
    }
    attacker.session->expire(now);
    std::vector<Base::Bytes> packets;
    forgedPayload = frames;
    attacker.session->flush(now, [&](Base::ByteView packet) { packets.push_back(Base::toBytes(packet)); });
    forgedPayload.reset();
    for (const Base::Bytes& packet : packets) {
        victim.session->receive(packet, now);
    }
}

void act(QuicSession& victim, std::uint8_t flags, bool isAcceptor, Time now) {
    if ((flags & 1) != 0) {
        victim.outgoing().queue(0, Base::Bytes(2000));
    }
    if ((flags & 2) != 0 && victim.isEstablished()) {
        victim.outgoing().queueDatagram(Base::Bytes(1100));
    }
    if ((flags & 4) != 0 && victim.isEstablished() && isAcceptor) {
        victim.restartMeasurements(now);
    }
    victim.expire(now);
    victim.flush(now, [](Base::ByteView) {});
}

} // namespace

/// Takes the place of the library's function of this name.
int ngtcp2_crypto_encrypt_cb(std::uint8_t* sealed, const ngtcp2_crypto_aead* aead,
                             const ngtcp2_crypto_aead_ctx* context, const std::uint8_t* plain, std::size_t size,
                             const std::uint8_t* nonce, std::size_t nonceSize, const std::uint8_t* header,
                             std::size_t headerSize) {
    Base::Bytes payload = Base::toBytes(forgedPayload.value_or(Base::ByteView(plain, size)));
    payload.resize(size);
    return ngtcp2_crypto_encrypt(sealed, aead, context, payload.data(), size, nonce, nonceSize, header, headerSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SecretKey key = SecretKey::generate();
    static const TlsIdentity identity(key.nodeId(), key);
    const std::vector<Base::Bytes> alpns{{1}};
    Time now(1h);
    Side dialler;
    Side acceptor;
    dialler.session.emplace(dialler.listener, identity, key.nodeId(), alpns[0], now);
    dialler.session->flush(now, [&](Base::ByteView packet) {
        acceptor.session.emplace(acceptor.listener, identity, *OpeningPacket::parse(packet), alpns, now);
        acceptor.session->receive(packet, now);
    });

    WireReader input({data, size});
    const auto setting = input.integer<std::uint8_t>();
    if ((setting & 2) == 0) {
        acceptor.speakTo(dialler, now += 1ms);
    }
    if ((setting & 6) == 0) {
        dialler.session->openStream();
        dialler.session->outgoing().queue(0, {1});
        dialler.speakTo(acceptor, now += 1ms);
        acceptor.speakTo(dialler, now += 1ms);
    }
    const bool isAcceptorVictim = (setting & 1) == 0;
    Side& victim = isAcceptorVictim ? acceptor : dialler;
    try {
        while (!input.isComplete() && !input.hasFailed()) {
            const auto flags = input.integer<std::uint8_t>();
            const Base::ByteView frames = input.bytes(input.integer<std::uint8_t>() % largestPayload);
            now += 1ms * (flags >> 3) * (flags >> 3);
            forge(isAcceptorVictim ? dialler : acceptor, victim, frames, now);
            act(*victim.session, flags, isAcceptorVictim, now);
        }
    } catch (const Error&) {
        return 0; // Ending the connection is a fine answer; ending the process is not.
    }
    return 0;
}

#include "Quon/Links/ProbeCipher.h"

#include "Quon/Links/PacketKind.h"
#include "Quon/Quic/Tls.h"
#include "Quon/Wire.h"

namespace Quon {
namespace {

constexpr std::size_t keySize = 16;
constexpr std::size_t tagSize = 16;
constexpr std::size_t headerSize = 17;

Base::Bytes nonceFor(std::uint64_t counter) {
    Base::Bytes nonce(4);
    appendInteger(nonce, counter);
    return nonce;
}

} // namespace

ProbeCipher::ProbeCipher(Base::ByteView secret, bool isDialler)
    : sealing_(makeCipher(isDialler ? secret.first(keySize) : secret.last(keySize))),
      opening_(makeCipher(isDialler ? secret.last(keySize) : secret.first(keySize))) {}

ProbeCipher::Cipher ProbeCipher::makeCipher(Base::ByteView key) {
    const gnutls_datum_t datum{const_cast<std::uint8_t*>(key.data()), keySize};
    gnutls_aead_cipher_hd_t cipher = nullptr;
    checkGnuTls(gnutls_aead_cipher_init(&cipher, GNUTLS_CIPHER_AES_128_GCM, &datum));
    return Cipher(cipher);
}

std::optional<std::uint64_t> ProbeCipher::routeOf(Base::ByteView packet) {
    WireReader reader(packet);
    if (packet.size() <= headerSize + tagSize || PacketKind{reader.integer<std::uint8_t>()} != PacketKind::probe) {
        return std::nullopt;
    }
    return reader.integer<std::uint64_t>();
}

Base::Bytes ProbeCipher::seal(std::uint64_t route, const Probe& probe) {
    const Base::Bytes plain = encodeProbe(probe);
    const Base::Bytes nonce = nonceFor(++sentCount_);
    Base::Bytes packet{static_cast<std::uint8_t>(PacketKind::probe)};
    appendInteger(packet, route);
    appendInteger(packet, sentCount_);

    std::size_t size = plain.size() + tagSize;
    packet.resize(headerSize + size);
    checkGnuTls(gnutls_aead_cipher_encrypt(sealing_.get(), nonce.data(), nonce.size(), packet.data(), headerSize,
                                           tagSize, plain.data(), plain.size(), &packet[headerSize], &size));
    return packet;
}

std::optional<ProbeCipher::Opened> ProbeCipher::open(Base::ByteView packet) {
    if (!routeOf(packet)) {
        return std::nullopt;
    }
    const auto counter = WireReader(packet.first(headerSize).last(8)).integer<std::uint64_t>();
    const Base::Bytes nonce = nonceFor(counter);
    const Base::ByteView sealed = packet.subspan(headerSize);
    Base::Bytes plain(sealed.size() - tagSize);
    std::size_t size = plain.size();
    const int result = gnutls_aead_cipher_decrypt(opening_.get(), nonce.data(), nonce.size(), packet.data(), headerSize,
                                                  tagSize, sealed.data(), sealed.size(), plain.data(), &size);
    auto probe = result == 0 && markSeen(counter) ? decodeProbe(plain) : std::nullopt;
    return probe ? std::optional(Opened{std::move(*probe), counter}) : std::nullopt;
}

bool ProbeCipher::markSeen(std::uint64_t counter) {
    if (counter > highestSeen_) {
        seen_ <<= std::min<std::uint64_t>(counter - highestSeen_, seen_.size());
        highestSeen_ = counter;
    }
    const std::uint64_t age = highestSeen_ - counter;
    if (age >= seen_.size() || seen_[age]) {
        return false;
    }
    seen_[age] = true;
    return true;
}

} // namespace Quon

#pragma once

#include "Base/Function.h"
#include "Quon/Links/Probe.h"

#include <gnutls/crypto.h>

#include <bitset>

namespace Quon {

/// Seals the probes of one connection with AES-128-GCM, under keys exported from its TLS handshake, and opens each of
/// the peer's at most once. A packet is its kind, the receiver's route, a counter, and the sealed probe.
class ProbeCipher {
public:
    static constexpr std::string_view secretLabel = "EXPORTER-quon-probes";
    static constexpr std::size_t secretSize = 32;

    struct Opened {
        Probe probe;
        /// Grows with each probe that the peer sends.
        std::uint64_t counter;
    };

    ProbeCipher(Base::ByteView secret, bool isDialler);

    /// The route that a probe packet is addressed to; nothing for any other packet.
    static std::optional<std::uint64_t> routeOf(Base::ByteView packet);

    Base::Bytes seal(std::uint64_t route, const Probe& probe);
    std::optional<Opened> open(Base::ByteView packet);

private:
    using Cipher = Base::CHandle<api_aead_cipher_hd_st, gnutls_aead_cipher_deinit>;

    static Cipher makeCipher(Base::ByteView key);
    bool markSeen(std::uint64_t counter);

    Cipher sealing_;
    Cipher opening_;
    std::uint64_t sentCount_ = 0;
    std::uint64_t highestSeen_ = 0;
    /// Bit n stands for the counter n below the highest. Links differ in delay, so probes overtake each other.
    std::bitset<512> seen_;
};

} // namespace Quon

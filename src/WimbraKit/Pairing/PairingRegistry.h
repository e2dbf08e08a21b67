#pragma once

#include "Base/Clock.h"
#include "Base/Crypto.h"

#include <functional>
#include <map>

namespace WimbraKit {

/// The one-time token that an invite link carries.
struct PairingOffer {
    using RandomSource = std::function<void(std::span<std::uint8_t>)>;

    static constexpr auto lifetime = 180s;

    explicit PairingOffer(Base::Date now, const RandomSource& random = Base::fillRandom);

    /// 32 lower-case hexadecimal digits.
    std::string token;
    Base::Date expiresAt;

    bool operator==(const PairingOffer&) const = default;
};

enum class PairingOutcome { accepted, rejected, rateLimited };

/// The enumerator's name, for logs.
[[nodiscard]] std::string_view name(PairingOutcome outcome);

/// The host's one live offer, and the wrong guesses made at it. A value without a clock, owned by the host model.
class PairingRegistry {
public:
    static constexpr int maxFailuresPerPeer = 3;
    static constexpr int maxFailures = 10;

    /// The stored offer, which may have expired.
    [[nodiscard]] const std::optional<PairingOffer>& current() const { return current_; }
    /// The offer, if it can still be redeemed.
    [[nodiscard]] std::optional<PairingOffer> offer(Base::Date at) const;
    /// The offer was dropped because too many wrong tokens arrived.
    [[nodiscard]] bool revokedAfterFailures() const { return revokedAfterFailures_; }

    /// Replaces any earlier offer and forgets the failures.
    PairingOffer issue(Base::Date now, const PairingOffer::RandomSource& random = Base::fillRandom);
    void cancel();

    /// `peer` is the node ID that the connection authenticated, never one taken from a message.
    [[nodiscard]] PairingOutcome redeem(std::string_view token, const std::string& peer, Base::Date now);

    bool operator==(const PairingRegistry&) const = default;

private:
    void countFailure(const std::string& peer);

    std::optional<PairingOffer> current_;
    bool revokedAfterFailures_ = false;
    std::map<std::string, int> failures_;
};

} // namespace WimbraKit

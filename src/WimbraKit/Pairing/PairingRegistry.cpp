/*
 * Hands out one short-lived token at a time and decides whether a peer's token matches it. Issuing
 * starts from a cleared registry, and redeeming checks in turn that the offer is live, that the
 * peer has guesses left and that the token is right. Wrong guesses are counted per peer, and their
 * sum can revoke the offer.
 */
#include "WimbraKit/Pairing/PairingRegistry.h"

#include "Base/ScalarCategory.h"
#include "Base/Text.h"

namespace WimbraKit {
namespace {

/// Forgives blanks around the token and capitals in it, but not a line break.
std::string normalized(std::string_view token) {
    // Trimming goes by scalars because a blank such as the no-break space takes several bytes in
    // UTF-8.
    const auto isBlank = [](char32_t scalar) { return scalar == U'\t' || Base::isSpaceSeparator(scalar); };
    const std::u32string scalars = Base::scalars(token);
    std::u32string_view core = scalars;
    while (!core.empty() && isBlank(core.front())) {
        core.remove_prefix(1);
    }
    while (!core.empty() && isBlank(core.back())) {
        core.remove_suffix(1);
    }
    return Base::lowercased(Base::toUTF8(core));
}

} // namespace

PairingOffer::PairingOffer(Base::Date now, const RandomSource& random) : expiresAt(now + lifetime) {
    std::array<std::uint8_t, 16> bytes{};
    random(bytes);
    token = Base::toHex(bytes);
}

std::string_view name(PairingOutcome outcome) {
    // Indexed by the enumerator's value, so the order must match PairingOutcome.
    constexpr std::string_view names[] = {"accepted", "rejected", "rateLimited"};
    return names[static_cast<int>(outcome)];
}

std::optional<PairingOffer> PairingRegistry::offer(Base::Date at) const {
    // The end is exclusive: an offer issued at second 1000 is live at 1179 and gone at 1180.
    return current_ && at < current_->expiresAt ? current_ : std::nullopt;
}

PairingOffer PairingRegistry::issue(Base::Date now, const PairingOffer::RandomSource& random) {
    cancel();
    return current_.emplace(now, random);
}

// Resets the failure counts and the revoked flag along with the offer.
void PairingRegistry::cancel() {
    *this = {};
}

PairingOutcome PairingRegistry::redeem(std::string_view token, const std::string& peer, Base::Date now) {
    const auto live = offer(now);
    if (!live || peer.empty()) {
        return PairingOutcome::rejected;
    }
    // Tested before the token, so a peer with three failures is refused even with the right one.
    // These refusals are not counted, so one peer adds at most 3 to the total of 10.
    if (const auto failed = failures_.find(peer); failed != failures_.end() && failed->second >= maxFailuresPerPeer) {
        return PairingOutcome::rateLimited;
    }
    if (!Base::constantTimeEqual(Base::asBytes(normalized(token)), Base::asBytes(live->token))) {
        countFailure(peer);
        return PairingOutcome::rejected;
    }
    cancel();
    return PairingOutcome::accepted;
}

void PairingRegistry::countFailure(const std::string& peer) {
    ++failures_[peer];
    int total = 0;
    for (const auto& entry : failures_) {
        total += entry.second;
    }
    if (total >= maxFailures) {
        // The counts stay until the next issue or cancel, but with no offer left each attempt is
        // rejected before they are read.
        current_.reset();
        revokedAfterFailures_ = true;
    }
}

} // namespace WimbraKit

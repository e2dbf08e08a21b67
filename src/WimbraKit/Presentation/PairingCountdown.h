#pragma once

#include "Base/Clock.h"

namespace WimbraKit {

/// The time left on a pairing code.
struct PairingCountdown {
    static constexpr int urgentBelow = 60;

    PairingCountdown(Base::Date expiresAt, Base::Date now, Base::Seconds lifetime);

    /// Rounded up, never negative.
    int seconds = 0;
    /// The share of the lifetime that is left, from 0 to 1.
    double fraction = 0;

    [[nodiscard]] bool isExpired() const { return seconds == 0; }
    [[nodiscard]] bool isUrgent() const { return seconds < urgentBelow; }

    /// "Expires in 2:05".
    [[nodiscard]] std::string text() const;
    /// "Expires in 2 minutes and 5 seconds".
    [[nodiscard]] std::string spoken() const;

    bool operator==(const PairingCountdown&) const = default;
};

} // namespace WimbraKit

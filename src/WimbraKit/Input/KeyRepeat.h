#pragma once

#include "Base/Clock.h"

#include <cmath>
#include <optional>

namespace WimbraKit {

/// How long a held key waits before it repeats, and how fast it then does.
struct KeyRepeat {
    Base::Seconds delay{0.5};
    Base::Seconds interval{0.083};

    static constexpr Base::Seconds tick{0.015};
    static const KeyRepeat standard;

    /// A count that is missing or makes no sense gives the standard value for that field alone.
    [[nodiscard]] static KeyRepeat fromTicks(std::optional<double> initialTicks, std::optional<double> repeatTicks) {
        const auto time = [](std::optional<double> ticks, Base::Seconds otherwise) {
            return ticks && std::isfinite(*ticks) && *ticks > 0 ? *ticks * tick : otherwise;
        };
        return {time(initialTicks, standard.delay), time(repeatTicks, standard.interval)};
    }

    bool operator==(const KeyRepeat&) const = default;
};

constexpr KeyRepeat KeyRepeat::standard{};

} // namespace WimbraKit

#pragma once

#include "Base/Clock.h"
#include "Base/Geometry.h"

#include <optional>

namespace WimbraKit {

/// Scrolling that goes on, ever slower, after the fingers have lifted.
struct ScrollMomentum {
    /// In the units of the scroll deltas a second.
    double vx = 0;
    double vy = 0;
    /// The fraction of the velocity that is left after a millisecond.
    double rate = normalRate;

    static constexpr double normalRate = 0.998;
    static constexpr double minimumSpeed = 20;
    static constexpr double maximumSpeed = 8000;

    /// Nothing when the lift-off is too slow to coast, or the rate would not slow it down.
    [[nodiscard]] static std::optional<ScrollMomentum> make(double vx, double vy, double rate = normalRate);

    [[nodiscard]] bool isFinished() const;

    /// Slows down over `interval`, and gives the distance covered.
    [[nodiscard]] Base::Point step(Base::Seconds interval);

    bool operator==(const ScrollMomentum&) const = default;
};

} // namespace WimbraKit

#include "WimbraKit/Input/ScrollMomentum.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit {

std::optional<ScrollMomentum> ScrollMomentum::make(double vx, double vy, double rate) {
    const double speed = std::hypot(vx, vy);
    if (!std::isfinite(speed) || speed < minimumSpeed || !(rate > 0 && rate < 1)) {
        return std::nullopt;
    }
    const double limit = std::min(maximumSpeed / speed, 1.0);
    return ScrollMomentum{vx * limit, vy * limit, rate};
}

bool ScrollMomentum::isFinished() const {
    return std::hypot(vx, vy) < minimumSpeed;
}

Base::Point ScrollMomentum::step(Base::Seconds interval) {
    constexpr double millisecondsPerSecond = 1000;
    const double kept = std::pow(rate, millisecondsPerSecond * std::max(0.0, interval.count()));
    // The integral of the decay over the interval.
    const double effectiveSeconds = (kept - 1) / (millisecondsPerSecond * std::log(rate));
    const Base::Point distance{vx * effectiveSeconds, vy * effectiveSeconds};
    vx *= kept;
    vy *= kept;
    return distance;
}

} // namespace WimbraKit

#include "WimbraKit/Input/TouchScroll.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit::TouchScroll {
namespace {

bool isMeasure(double value) {
    return std::isfinite(value) && value > 0;
}

double distance(Base::Point from, Base::Point to) {
    return std::hypot(to.x - from.x, to.y - from.y);
}

Base::Point midpoint(const Fingers& fingers) {
    return {(fingers[0].x + fingers[1].x) / 2, (fingers[0].y + fingers[1].y) / 2};
}

} // namespace

double gain(double hostWidth, double videoWidth, double lowest, double highest) {
    return isMeasure(hostWidth) && isMeasure(videoWidth) ? std::clamp(hostWidth / videoWidth, lowest, highest) : 1;
}

double hostWidth(std::uint32_t pixelWidth, float scale) {
    return pixelWidth / (isMeasure(scale) ? static_cast<double>(scale) : 1.0);
}

bool isPinch(const Fingers& start, const Fingers& now) {
    const double spreading = distance(now[0], now[1]) - distance(start[0], start[1]);
    return std::abs(spreading) > distance(midpoint(start), midpoint(now));
}

void PinchGuard::fingersDown(std::span<const Base::Point> fingers) {
    start_ = fingers.size() == 2 ? std::optional(Fingers{fingers[0], fingers[1]}) : std::nullopt;
}

bool PinchGuard::pinchMayBegin(const Fingers& now, bool pansView) const {
    return pansView || !start_ || isPinch(*start_, now);
}

} // namespace WimbraKit::TouchScroll

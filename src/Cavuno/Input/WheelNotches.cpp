#include "Cavuno/Input/WheelNotches.h"

#include "WimbraKit/Input/AppKitInput.h"

#include <algorithm>
#include <cmath>

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr double maxPoints = 10'000;

// A viewer's wheel sends a line for each notch, and one notch there must be one here. A gesture moves the content
// with the fingers, so it is measured by how far a notch typically scrolls a page.
constexpr double pointsPerWheelNotch = AppKitInput::pointsPerLine;
constexpr double pointsPerGestureNotch = 40;

// Fractions that add up to a notch may fall just short of it as floats.
constexpr double roundingSlack = 1e-4;

int takeNotches(double& remainder, double points, double pointsPerNotch) {
    if (remainder * points < 0) {
        remainder = 0; // Or the first notch after a change of direction would be swallowed.
    }
    remainder += std::clamp(points, -maxPoints, maxPoints) / pointsPerNotch;
    const int notches = static_cast<int>(remainder + std::copysign(roundingSlack, remainder));
    remainder -= notches;
    return notches;
}

} // namespace

WheelNotches::Turn WheelNotches::add(const ScrollEvent& event) {
    if (event.phase == ScrollPhase::began || event.momentumPhase == MomentumPhase::began) {
        *this = {};
    }
    const bool isWheel = event.phase == ScrollPhase::none && event.momentumPhase == MomentumPhase::none;
    const double pointsPerNotch = isWheel ? pointsPerWheelNotch : pointsPerGestureNotch;
    return {takeNotches(horizontalRemainder_, event.dx, pointsPerNotch),
            takeNotches(verticalRemainder_, event.dy, pointsPerNotch)};
}

} // namespace Cavuno

#pragma once

#include "WimbraKit/Protocol/InputEvents.h"

namespace Cavuno {

/// Turns a viewer's scrolling, which is measured in points, into whole notches of a wheel, and carries the rest over.
class WheelNotches {
public:
    struct Turn {
        int horizontal = 0;
        int vertical = 0;

        bool operator==(const Turn&) const = default;
    };

    /// The deltas must be finite.
    [[nodiscard]] Turn add(const WimbraKit::ScrollEvent& event);

private:
    double horizontalRemainder_ = 0;
    double verticalRemainder_ = 0;
};

} // namespace Cavuno

/*
 * Expands the schedule into single frames with their delays, and words it as a short text.
 */
#include "WimbraKit/Media/IdleRefinement.h"

#include "Base/Numbers.h"

#include <fmt/core.h>

namespace WimbraKit {

std::vector<IdleRefinement::Frame> IdleRefinement::frames(int frameRate) const {
    std::vector<Frame> result;
    for (int index = 0; index < count; ++index) {
        // At 50 frames a second, a delay of 250 ms and a count of 8 give 250, 270 and so on to 390
        // ms.
        result.push_back({delay + Base::Seconds(index) / frameRate, keyframe && index == 0, maxQP});
    }
    return result;
}

std::string IdleRefinement::description() const {
    if (!isEnabled()) {
        return "none";
    }
    const std::string tail = fmt::format("after {} ms", Base::rounded(delay.count() * 1000));
    if (keyframe) {
        // The keyframe is part of the count, so 8 frames read "IDR + 7 P".
        return count == 1 ? "IDR " + tail : fmt::format("IDR + {} P {}", count - 1, tail);
    }
    return fmt::format("{} P {}{}", count, tail, maxQP ? fmt::format(", QP ≤ {}", *maxQP) : "");
}

} // namespace WimbraKit

#pragma once

#include "WimbraKit/Protocol/InputEvents.h"

#include <utility>

namespace WimbraKit {

/// Lets a step of momentum scrolling through only if it belongs to a run whose beginning was seen.
struct MomentumGate {
    bool isCoasting = false;

    [[nodiscard]] constexpr bool admit(MomentumPhase phase) {
        switch (phase) {
        case MomentumPhase::none: break;
        case MomentumPhase::began: isCoasting = true; break;
        case MomentumPhase::changed: return isCoasting;
        case MomentumPhase::ended: return std::exchange(isCoasting, false);
        }
        return true;
    }
};

} // namespace WimbraKit

#pragma once

#include "Base/Clock.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit::ReconnectBackoff {

/// How long to wait before reconnecting: `initial` for attempt 0, and twice as long for each later one.
[[nodiscard]] inline Base::Seconds delay(int attempt, Base::Seconds initial, Base::Seconds maximum) {
    return std::min(Base::Seconds(std::ldexp(initial.count(), std::max(attempt, 0))), maximum);
}

} // namespace WimbraKit::ReconnectBackoff

#pragma once

#include "Base/Clock.h"

#include <cstdint>

namespace WimbraKit {

/// The uptime in whole microseconds: the time base of every `nowMicros`. Pass an executor's `uptime()` to follow its
/// clock.
[[nodiscard]] inline std::uint64_t monotonicMicros(Base::Uptime uptime = Base::UptimeClock::now()) {
    return static_cast<std::uint64_t>(uptime.time_since_epoch() / 1us);
}

} // namespace WimbraKit

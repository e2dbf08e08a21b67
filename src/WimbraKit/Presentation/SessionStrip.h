#pragma once

#include "Base/Clock.h"

#include <optional>

/// The rules of the strip of controls that a touch viewer lays over a session.
namespace WimbraKit::SessionStrip {

constexpr auto hideDelay = 4s;
constexpr auto confirmsDisconnectAfter = 10s;
constexpr double slowRTTMillis = 80;

[[nodiscard]] constexpr bool confirmsDisconnect(bool holdsModifiers, Base::Duration elapsed) {
    return holdsModifiers || elapsed > confirmsDisconnectAfter;
}

[[nodiscard]] constexpr bool isSlow(std::optional<double> rttMillis, int recentlyLostFrames) {
    return recentlyLostFrames > 0 || rttMillis > slowRTTMillis;
}

} // namespace WimbraKit::SessionStrip

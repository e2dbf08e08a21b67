#pragma once

#include "Cavuno/Viewer/SessionRoute.h"

namespace Cavuno {

/// One second of a client session.
struct LatencyStats {
    std::optional<double> rttMillis;
    std::optional<double> captureToDisplayMillis;
    std::int64_t framesPerSecond = 0;
    double megabitsPerSecond = 0;
    /// Since the session began, and during this second.
    std::int64_t lostFrames = 0;
    std::int64_t recentlyLostFrames = 0;
    std::optional<SessionRoute> route;
    /// From the host's time stamp to playout here.
    std::optional<double> audioMillis;
    /// How far the sound is behind the picture.
    std::optional<double> audioVideoDriftMillis;
    std::optional<double> audioBufferMillis;
    double audioLossPercent = 0;
    std::int64_t audioConcealedPerSecond = 0;
    bool isChroma444 = false;

    bool operator==(const LatencyStats&) const = default;
};

} // namespace Cavuno

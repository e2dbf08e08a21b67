#pragma once

#include "Cavuno/Media/AudioPlayout.h"
#include "Cavuno/Viewer/LatencyStats.h"
#include "WimbraKit/Media/ClockEstimator.h"

namespace Cavuno {

/// Counts what a client session receives, and turns each second of it into `LatencyStats`. A value without a clock.
/// The host's time stamps may be any numbers at all.
class LatencyMeter {
public:
    void addPong(const WimbraKit::Messages::Pong& pong, std::uint64_t nowMicros);
    void addFrame(std::size_t bytes, std::uint64_t ptsMicros, std::uint64_t nowMicros);
    void addLostFrames(std::int64_t count);

    /// Gives and logs the figures since the last call.
    [[nodiscard]] LatencyStats endSecond(const AudioPlayout::Stats& audio, std::optional<SessionRoute> route,
                                         bool isChroma444);

private:
    struct Second {
        std::int64_t frames = 0;
        std::uint64_t bytes = 0;
        std::uint64_t latencyTotalMicros = 0;
        std::uint64_t latencySamples = 0;
        std::int64_t lostFrames = 0;
    };

    void addAudioFigures(LatencyStats& stats, const AudioPlayout::Stats& audio);

    WimbraKit::ClockEstimator clock_{10};
    Second second_;
    std::int64_t lostFrames_ = 0;
    WimbraKit::AudioJitterBuffer::Stats reportedAudio_;
};

} // namespace Cavuno

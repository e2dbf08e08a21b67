#pragma once

#include "Platform/Sound.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace WimbraKit {

/// Cuts captured sound, which comes in chunks of any length at uneven moments, into frames of one length, and times
/// them on a steady sample clock that follows the wall clock slowly. A plain value, owned by the audio encoder.
class AudioRechunker {
public:
    /// The largest slip against the wall clock that is corrected gradually; a larger one moves the clock at once.
    static constexpr std::int64_t gapMicros = 40'000;
    /// Each chunk corrects this fraction of the slip.
    static constexpr std::int64_t trackingDivisor = 128;

    struct Frame {
        Platform::PlanarSamples samples;
        std::uint64_t ptsMicros = 0;

        bool operator==(const Frame&) const = default;
    };

    struct Stats {
        int frames = 0;
        int reanchors = 0;
        std::uint64_t maxCallbackGapMicros = 0;
        std::uint64_t maxSlipMicros = 0;

        bool operator==(const Stats&) const = default;
    };

    AudioRechunker(std::size_t channels, std::size_t samplesPerFrame, int sampleRate);

    /// The frames that `chunk` completes, oldest first. The chunk has one list per channel, all of the same length,
    /// and ended at the wall-clock time `endMicros`.
    [[nodiscard]] std::vector<Frame> append(const Platform::PlanarSamples& chunk, std::uint64_t endMicros);

    /// The figures since the last call.
    Stats takeStats();

    /// Forgets the pending samples and the clock, but not the figures.
    void reset();

private:
    [[nodiscard]] std::int64_t micros(std::size_t samples) const;
    void noteCallback(std::uint64_t endMicros);
    void followWallClock(std::int64_t chunkStartMicros);
    Frame cutFrame();

    std::size_t samplesPerFrame_;
    int sampleRate_;
    Stats stats_;
    Platform::PlanarSamples pending_;
    std::optional<std::int64_t> anchorMicros_; // the wall-clock time of sample 0
    std::size_t pendingOffset_ = 0;            // the number of the first pending sample
    std::optional<std::uint64_t> lastEndMicros_;
};

} // namespace WimbraKit

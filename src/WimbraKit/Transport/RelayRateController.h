#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace WimbraKit {

/// Steers the video bit rate by delay: it backs off when a queue builds up on the path or video is dropped, and climbs
/// in steps while the delay stays low. A value without lock or clock. Rates are in bits a second.
class RelayRateController {
public:
    enum class Path { direct, relay };

    struct PathLimits {
        std::int64_t startBitRate;
        std::int64_t maxBitRate;
        std::int64_t growthBitRate;
        bool isPaced;
    };

    static constexpr std::int64_t startBitRate = 3'000'000;
    static constexpr std::int64_t floorBitRate = 1'000'000;

    [[nodiscard]] static constexpr PathLimits limits(Path path) {
        return path == Path::direct ? PathLimits{15'000'000, 40'000'000, 2'000'000, false}
                                    : PathLimits{startBitRate, 12'000'000, 400'000, true};
    }

    RelayRateController(std::int64_t maxBitRate, std::int64_t startBitRate);
    explicit RelayRateController(Path path);

    /// Takes on another path's limits and measures afresh. Gives the bit rate if it changed.
    std::optional<std::int64_t> setPath(Path path, std::uint64_t nowMicros);

    /// Takes one round-trip time and the frames dropped since the last call. Gives the bit rate if it changed.
    std::optional<std::int64_t> update(double rttMillis, std::int64_t droppedVideo, std::uint64_t nowMicros);

    [[nodiscard]] std::int64_t maxBitRate() const { return maxBitRate_; }
    [[nodiscard]] std::int64_t growthBitRate() const { return growthBitRate_; }
    [[nodiscard]] std::int64_t minBitRate() const { return minBitRate_; }
    [[nodiscard]] std::int64_t bitRate() const { return bitRate_; }
    [[nodiscard]] std::optional<Path> path() const { return path_; }
    /// How far the recent round-trip time lies above the base.
    [[nodiscard]] double queueMillis() const { return queueMillis_; }
    /// The shortest round-trip time of the last ten seconds.
    [[nodiscard]] double baseRTTMillis() const { return baseRTTMillis_; }

private:
    struct Sample {
        std::uint64_t micros;
        double rtt;
    };

    void measure(double rttMillis, std::uint64_t nowMicros);
    std::optional<std::int64_t> backOff(std::uint64_t nowMicros);
    [[nodiscard]] std::int64_t growthStep() const;
    std::optional<std::int64_t> change(std::int64_t target, std::uint64_t nowMicros);

    std::int64_t maxBitRate_;
    std::int64_t growthBitRate_;
    std::int64_t minBitRate_;
    std::int64_t bitRate_;
    std::optional<Path> path_;
    double queueMillis_ = 0;
    double baseRTTMillis_ = 0;
    std::vector<Sample> samples_;
    std::optional<std::uint64_t> firstSampleMicros_;
    std::uint64_t lastChangeMicros_ = 0;
    std::optional<std::int64_t> lastBackOffBitRate_;
};

} // namespace WimbraKit

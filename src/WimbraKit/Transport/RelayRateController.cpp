#include "WimbraKit/Transport/RelayRateController.h"

#include <algorithm>

namespace WimbraKit {
namespace {

constexpr std::uint64_t baseWindowMicros = 10'000'000;
constexpr std::uint64_t recentWindowMicros = 250'000;
constexpr std::uint64_t backOffIntervalMicros = 250'000;
constexpr std::uint64_t growthIntervalMicros = 500'000;
// The base round-trip time is not trusted enough for a harsh back-off until it has been measured this long.
constexpr std::uint64_t settlingMicros = 2'000'000;

constexpr double calmQueueMillis = 15;
constexpr double congestedQueueMillis = 30;
constexpr double floodedQueueMillis = 120;

std::uint64_t age(std::uint64_t thenMicros, std::uint64_t nowMicros) {
    return nowMicros > thenMicros ? nowMicros - thenMicros : 0;
}

} // namespace

RelayRateController::RelayRateController(std::int64_t maxBitRate, std::int64_t startBitRate)
    : maxBitRate_(maxBitRate),
      growthBitRate_(maxBitRate * 5 / 100),
      minBitRate_(std::min(maxBitRate, floorBitRate)),
      bitRate_(std::clamp(startBitRate, minBitRate_, maxBitRate)) {}

RelayRateController::RelayRateController(Path path)
    : RelayRateController(limits(path).maxBitRate, limits(path).startBitRate) {
    growthBitRate_ = limits(path).growthBitRate;
    path_ = path;
}

std::optional<std::int64_t> RelayRateController::setPath(Path path, std::uint64_t nowMicros) {
    if (path_ == path) {
        return std::nullopt;
    }
    path_ = path;
    maxBitRate_ = limits(path).maxBitRate;
    growthBitRate_ = limits(path).growthBitRate;
    samples_.clear();
    firstSampleMicros_.reset();
    lastBackOffBitRate_.reset();
    queueMillis_ = 0;
    baseRTTMillis_ = 0;

    // A direct path can carry what was flowing already; a relay must start low.
    const std::int64_t kept = path == Path::direct ? bitRate_ : minBitRate_;
    return change(std::clamp(kept, limits(path).startBitRate, maxBitRate_), nowMicros);
}

std::optional<std::int64_t> RelayRateController::update(double rttMillis, std::int64_t droppedVideo,
                                                        std::uint64_t nowMicros) {
    if (!firstSampleMicros_) {
        firstSampleMicros_ = nowMicros;
        lastChangeMicros_ = nowMicros;
    }
    measure(rttMillis, nowMicros);

    const std::uint64_t sinceChange = age(lastChangeMicros_, nowMicros);
    if ((queueMillis_ > congestedQueueMillis || droppedVideo > 0) && sinceChange >= backOffIntervalMicros) {
        return backOff(nowMicros);
    }
    if (queueMillis_ < calmQueueMillis && sinceChange >= growthIntervalMicros) {
        return change(std::min(bitRate_ + growthStep(), maxBitRate_), nowMicros);
    }
    return std::nullopt;
}

void RelayRateController::measure(double rttMillis, std::uint64_t nowMicros) {
    samples_.push_back({nowMicros, rttMillis});
    std::erase_if(samples_, [&](const Sample& sample) { return age(sample.micros, nowMicros) > baseWindowMicros; });

    baseRTTMillis_ = rttMillis;
    double recentRTTMillis = rttMillis;
    for (const Sample& sample : samples_) {
        baseRTTMillis_ = std::min(baseRTTMillis_, sample.rtt);
        if (age(sample.micros, nowMicros) < recentWindowMicros) {
            recentRTTMillis = std::min(recentRTTMillis, sample.rtt);
        }
    }
    queueMillis_ = recentRTTMillis - baseRTTMillis_;
}

std::optional<std::int64_t> RelayRateController::backOff(std::uint64_t nowMicros) {
    const bool isFlooded = age(*firstSampleMicros_, nowMicros) > settlingMicros && queueMillis_ > floodedQueueMillis;
    const auto reduced = static_cast<std::int64_t>(static_cast<double>(bitRate_) * (isFlooded ? 0.5 : 0.8));
    const std::int64_t target = std::max(minBitRate_, reduced);
    if (target != bitRate_) {
        lastBackOffBitRate_ = bitRate_;
    }
    return change(target, nowMicros);
}

/// Small near the rate at which the path last choked.
std::int64_t RelayRateController::growthStep() const {
    if (lastBackOffBitRate_) {
        const auto choked = static_cast<double>(*lastBackOffBitRate_);
        const auto current = static_cast<double>(bitRate_);
        if (0.85 * choked <= current && current <= 1.05 * choked) {
            return growthBitRate_ / 5;
        }
    }
    return growthBitRate_;
}

std::optional<std::int64_t> RelayRateController::change(std::int64_t target, std::uint64_t nowMicros) {
    if (target == bitRate_) {
        return std::nullopt;
    }
    bitRate_ = target;
    lastChangeMicros_ = nowMicros;
    return target;
}

} // namespace WimbraKit

#include "WimbraKit/Transport/VideoPacer.h"

#include "Base/Numbers.h"

#include <algorithm>

namespace WimbraKit {
namespace {

constexpr double microsPerSecond = 1'000'000;

} // namespace

VideoPacer::VideoPacer(std::int64_t bitRate, std::uint64_t nowMicros, std::int64_t maxBitRate)
    : maxBitRate_(maxBitRate), lastMicros_(nowMicros) {
    setBitRate(bitRate, nowMicros);
}

void VideoPacer::setBitRate(std::int64_t bitRate, std::uint64_t nowMicros) {
    refill(nowMicros);
    rate_ = static_cast<double>(std::min(maxBitRate_, 2 * bitRate)) / 8;
}

std::uint64_t VideoPacer::take(std::size_t bytes, std::uint64_t nowMicros) {
    refill(nowMicros);
    const auto needed = static_cast<double>(std::min(bytes, burstBytes));
    if (tokens_ >= needed) {
        tokens_ -= static_cast<double>(bytes);
        return 0;
    }
    if (rate_ <= 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return Base::truncated<std::uint64_t>(std::ceil((needed - tokens_) / rate_ * microsPerSecond));
}

void VideoPacer::refill(std::uint64_t nowMicros) {
    if (nowMicros > lastMicros_) {
        const double seconds = static_cast<double>(nowMicros - lastMicros_) / microsPerSecond;
        tokens_ = std::min<double>(tokens_ + seconds * rate_, burstBytes);
        lastMicros_ = nowMicros;
    }
}

} // namespace WimbraKit

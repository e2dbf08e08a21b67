/*
 * Keeps a sliding window of round trips and reads the clock offset from the one with the smallest
 * `rtt`.
 */
#include "WimbraKit/Media/ClockEstimator.h"

#include <algorithm>

namespace WimbraKit {

void ClockEstimator::add(std::uint64_t sentMicros, std::uint64_t replyMicros, std::uint64_t receivedMicros) {
    if (receivedMicros < sentMicros) {
        return;
    }
    const std::uint64_t rtt = receivedMicros - sentMicros;
    const std::uint64_t midpoint = sentMicros + rtt / 2;
    // Sent at 1000, answered at 5200 and received at 1400 gives a midpoint of 1200 and an offset
    // of 4000. A host clock behind ours wraps to a negative offset.
    samples_.push_back({.rtt = rtt, .offset = static_cast<std::int64_t>(replyMicros - midpoint)});
    if (samples_.size() > window_) {
        samples_.pop_front();
    }
    lastRTTMicros_ = rtt;
}

std::optional<std::int64_t> ClockEstimator::offsetMicros() const {
    if (samples_.empty()) {
        return std::nullopt;
    }
    return std::ranges::min_element(samples_, {}, &Sample::rtt)->offset;
}

std::optional<std::uint64_t> ClockEstimator::localMicros(std::uint64_t fromRemote) const {
    const auto offset = offsetMicros();
    if (!offset) {
        return std::nullopt;
    }
    return fromRemote - static_cast<std::uint64_t>(*offset);
}

} // namespace WimbraKit

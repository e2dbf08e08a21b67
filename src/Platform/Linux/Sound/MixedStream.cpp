#include "Platform/Linux/Sound/MixedStream.h"

#include <algorithm>
#include <functional>
#include <ranges>

namespace Platform {
namespace {

// Twice what the reserve may grow to before some is dropped as it is mixed in, so that only a recording that has
// stalled for a while ever comes to it.
constexpr std::size_t mostReserves = 8;

} // namespace

void MixedStream::append(std::span<const float> interleaved) {
    for (std::size_t sample = 0; sample < interleaved.size(); ++sample) {
        pending_[sample % pending_.size()].push_back(interleaved[sample]);
    }
    // While the recording that it goes into stalls, the stream's own device plays on: what it played before the last
    // reserves is older than anything that could still be mixed in.
    for (std::vector<float>& pending : pending_) {
        if (const std::size_t most = mostReserves * reserve_; pending.size() > most) {
            pending.erase(pending.begin(), pending.end() - static_cast<std::ptrdiff_t>(most));
        }
    }
}

void MixedStream::mixInto(PlanarSamples& chunk) {
    const std::size_t length = chunk.front().size();
    const std::size_t held = pending_.front().size();
    if (!hasBegun_ && !isDraining_) {
        if (held < length + reserve_) {
            return;
        }
        hasBegun_ = true;
    }
    // Running dry leaves a hole only for as long as the sound is late; what comes then is the larger reserve that
    // spares the next such delay.
    const std::size_t taken = std::min(length, held);
    // More than the reserve can ever need would only delay the sound: its device runs a little faster.
    const std::size_t dropped = held - taken > 4 * reserve_ ? held - 2 * reserve_ : taken;
    for (std::size_t channel = 0; channel < chunk.size(); ++channel) {
        std::vector<float>& pending = pending_[channel];
        std::ranges::transform(chunk[channel] | std::views::take(taken), pending, chunk[channel].begin(), std::plus());
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
}

} // namespace Platform

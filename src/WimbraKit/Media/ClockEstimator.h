#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace WimbraKit {

/// Estimates how far the host's clock is from ours out of ping round trips. A reply is taken to have been made half-way
/// through its round trip, and the quickest recent round trip is trusted most. A plain value.
class ClockEstimator {
public:
    /// `window` is the number of round trips remembered.
    explicit ClockEstimator(std::size_t window) : window_(window) {}

    /// `replyMicros` is in the host's clock, the others in ours. Ignored when received before it was sent.
    void add(std::uint64_t sentMicros, std::uint64_t replyMicros, std::uint64_t receivedMicros);

    [[nodiscard]] std::optional<std::uint64_t> lastRTTMicros() const { return lastRTTMicros_; }

    /// The host's clock minus ours. The host chooses this number: it can be anything.
    [[nodiscard]] std::optional<std::int64_t> offsetMicros() const;

    /// A host time in our clock.
    [[nodiscard]] std::optional<std::uint64_t> localMicros(std::uint64_t fromRemote) const;

private:
    struct Sample {
        std::uint64_t rtt;
        std::int64_t offset;
    };

    std::optional<std::uint64_t> lastRTTMicros_;
    std::deque<Sample> samples_;
    std::size_t window_;
};

} // namespace WimbraKit

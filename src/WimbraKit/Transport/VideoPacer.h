#pragma once

#include <cstddef>
#include <cstdint>

namespace WimbraKit {

/// A token bucket that spaces video datagrams out at twice the video's bit rate, up to `maxBitRate`.
/// A value without lock or clock.
class VideoPacer {
public:
    static constexpr std::size_t burstBytes = 8800;
    static constexpr std::int64_t relayMaxBitRate = 16'000'000;

    VideoPacer(std::int64_t bitRate, std::uint64_t nowMicros, std::int64_t maxBitRate);

    void setBitRate(std::int64_t bitRate, std::uint64_t nowMicros);

    /// Zero when the datagram may go now, which charges it; otherwise the microseconds to wait before asking again.
    [[nodiscard]] std::uint64_t take(std::size_t bytes, std::uint64_t nowMicros);

private:
    void refill(std::uint64_t nowMicros);

    /// Bytes a second.
    double rate_ = 0;
    std::int64_t maxBitRate_;
    /// Negative after a datagram larger than the burst.
    double tokens_ = burstBytes;
    std::uint64_t lastMicros_;
};

} // namespace WimbraKit

#pragma once

#include <cstdint>
#include <optional>

namespace WimbraKit {

/// Keeps the jitter buffer at its target although the host's and the viewer's sound cards run on different clocks:
/// turns the buffer's depth into a ratio for the `DriftResampler`. A plain value, owned by the audio player.
class DriftCompensator {
public:
    /// The whole correction applies at a depth error of `fullCorrectionMicros`; `smoothing` is the weight of a new
    /// depth in the moving average.
    DriftCompensator(std::uint64_t frameMicros, double fullCorrectionMicros, double smoothing)
        : frameMicros_(frameMicros), fullCorrectionMicros_(fullCorrectionMicros), smoothing_(smoothing) {}

    /// The new ratio: above 1 plays slower to fill the buffer, below 1 faster to drain it.
    double update(std::uint64_t depthMicros, std::uint64_t targetMicros);
    void reset();

    [[nodiscard]] double ratio() const { return ratio_; }
    [[nodiscard]] std::optional<double> smoothedDepthMicros() const { return smoothedDepthMicros_; }

private:
    std::uint64_t frameMicros_;
    double fullCorrectionMicros_;
    double smoothing_;
    std::optional<double> smoothedDepthMicros_;
    double ratio_ = 1.0;
};

} // namespace WimbraKit

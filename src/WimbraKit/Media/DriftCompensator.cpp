#include "WimbraKit/Media/DriftCompensator.h"

#include "WimbraKit/Media/DriftResampler.h"

#include <algorithm>

namespace WimbraKit {

double DriftCompensator::update(std::uint64_t depthMicros, std::uint64_t targetMicros) {
    const auto depth = static_cast<double>(depthMicros);
    const double former = smoothedDepthMicros_.value_or(depth);
    const double average = former + (depth - former) * smoothing_;
    smoothedDepthMicros_ = average;

    // The depth moves in whole frames, so its average can settle half a frame below the target.
    const double setPoint = static_cast<double>(targetMicros) - static_cast<double>(frameMicros_) / 2;
    const double error = (average - setPoint) / fullCorrectionMicros_;
    const double correction = error >= -1 ? std::min(error, 1.0) : -1.0; // not a number takes the second branch
    ratio_ = 1 - DriftResampler::maxDeviation * correction;
    return ratio_;
}

void DriftCompensator::reset() {
    smoothedDepthMicros_.reset();
    ratio_ = 1.0;
}

} // namespace WimbraKit

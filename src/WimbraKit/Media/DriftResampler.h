#pragma once

#include "Platform/Sound.h"

#include <vector>

namespace WimbraKit {

/// Stretches or squeezes successive buffers of sound very slightly by linear interpolation, without a seam between
/// them. A plain value, owned by the audio player.
class DriftResampler {
public:
    /// How far the ratio may be from 1: too little to be heard as a change of pitch.
    static constexpr double maxDeviation = 0.005;

    /// Fills `output`, whose storage is reused, with about `ratio` times as many samples as `input` has.
    void process(const Platform::PlanarSamples& input, double ratio, Platform::PlanarSamples& output);

    /// The next buffer does not continue the last one.
    void reset();

private:
    double position_ = 0;         // in input samples; below 0 lies between `previous_` and the next buffer
    std::vector<float> previous_; // the last sample of every channel; empty when there is none
};

} // namespace WimbraKit

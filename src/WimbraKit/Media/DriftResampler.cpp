/*
 * Reads the input at fractional positions one fixed step apart and interpolates between
 * neighbouring samples. The position left over and each channel's last sample carry over to the
 * next call, which is what joins successive buffers.
 */
#include "WimbraKit/Media/DriftResampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace WimbraKit {
namespace {

double stepFor(double ratio) {
    constexpr double lowest = 1 - DriftResampler::maxDeviation;
    constexpr double highest = 1 + DriftResampler::maxDeviation;
    // The step is the inverse of the ratio: 1.005 gives steps of about 0.995 input samples, and so
    // more output.
    return 1 / (ratio >= lowest ? std::min(ratio, highest) : lowest); // not a number takes the second branch
}

/// The value at `position`, where -1 is `before`, the sample that preceded `samples`.
float interpolate(const std::vector<float>& samples, float before, double position) {
    const double whole = std::floor(position);
    const auto fraction = static_cast<float>(position - whole);
    // Shifted by one, so that no negative number is converted: position -0.25 gives index 0 and
    // fraction 0.75, three quarters of the way from `before` to the first sample.
    const auto next = static_cast<std::size_t>(whole + 1);
    const float sample = next == 0 ? before : samples[next - 1];
    // At the very last sample `next` is one past the end, so a zero fraction must not read it.
    return fraction == 0 ? sample : sample + (samples[next] - sample) * fraction;
}

} // namespace

void DriftResampler::process(const Platform::PlanarSamples& input, double ratio, Platform::PlanarSamples& output) {
    if (input.empty() || input.front().empty()) {
        output = input;
        return;
    }
    if (previous_.size() != input.size()) {
        previous_.assign(input.size(), 0);
        // With no real previous samples, a position below 0 would blend in the zeros just
        // assigned.
        position_ = std::max(position_, 0.0);
    }

    const double step = stepFor(ratio);
    const auto length = static_cast<double>(input.front().size());
    // Every channel must start from the same place, and the loop overwrites `position_`. The
    // channels must also be as long as the first, whose length bounds them all.
    const double start = position_;
    output.resize(input.size());
    for (std::size_t channel = 0; channel < input.size(); ++channel) {
        auto& samples = output[channel];
        samples.clear();
        samples.reserve(static_cast<std::size_t>(length / step) + 2);
        double position = start;
        for (; position <= length - 1; position += step) {
            samples.push_back(interpolate(input[channel], previous_[channel], position));
        }
        previous_[channel] = input[channel].back();
        // The loop ends beyond `length - 1`, so this stays above -1, within reach of the one
        // sample kept.
        position_ = position - length;
    }
}

void DriftResampler::reset() {
    position_ = 0;
    previous_.clear();
}

} // namespace WimbraKit

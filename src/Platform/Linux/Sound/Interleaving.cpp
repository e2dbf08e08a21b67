/*
 * Copies sound between one array per channel and a single array that holds a sample of each
 * channel in turn, sample n of channel c at n * soundChannels + c.
 */
#include "Platform/Linux/Sound/Interleaving.h"

namespace Platform {

void interleave(const PlanarSamples& planar, std::vector<float>& interleaved) {
    // The first channel sets the length for all, so there must be soundChannels channels, none
    // shorter than it.
    const std::size_t length = planar.front().size();
    interleaved.resize(length * soundChannels);
    for (std::size_t channel = 0; channel < soundChannels; ++channel) {
        for (std::size_t index = 0; index < length; ++index) {
            interleaved[index * soundChannels + channel] = planar[channel][index];
        }
    }
}

void deinterleave(std::span<const float> interleaved, PlanarSamples& planar) {
    // Rounds down: with two channels, five values give two samples each, and the fifth is dropped.
    const std::size_t length = interleaved.size() / soundChannels;
    planar.resize(soundChannels);
    for (std::size_t channel = 0; channel < soundChannels; ++channel) {
        planar[channel].resize(length);
        for (std::size_t index = 0; index < length; ++index) {
            planar[channel][index] = interleaved[index * soundChannels + channel];
        }
    }
}

} // namespace Platform

#pragma once

#include <vector>

namespace Platform {

/// All sound in the platform layer is 48 kHz stereo; the back ends convert from and to what the hardware has.
inline constexpr int soundSampleRate = 48'000;
inline constexpr int soundChannels = 2;

/// A stretch of sound: one list of samples per channel, all of the same length.
using PlanarSamples = std::vector<std::vector<float>>;

/// A running capture or playback. Destroying it stops the stream; none of its callbacks runs after that.
class SoundStream {
public:
    virtual ~SoundStream() = default;
};

} // namespace Platform

#pragma once

#include <cstdint>

/// The audio stream as host and viewer both know it: Opus packets of 20 ms of 48 kHz stereo.
namespace WimbraKit::AudioFormat {

inline constexpr int sampleRate = 48'000;
inline constexpr int channels = 2;
inline constexpr std::uint64_t frameMicros = 20'000;
inline constexpr int samplesPerFrame = 960;
inline constexpr int opusBitrate = 96'000;

} // namespace WimbraKit::AudioFormat

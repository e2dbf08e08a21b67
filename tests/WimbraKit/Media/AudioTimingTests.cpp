#include "WimbraKit/Media/AudioRechunker.h"
#include "WimbraKit/Media/ClockEstimator.h"
#include "WimbraKit/Media/DriftCompensator.h"
#include "WimbraKit/Media/DriftResampler.h"
#include "support/FakeSoundCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace WimbraKit {
namespace {

using Platform::PlanarSamples;
using Testing::constantSound;

constexpr std::uint64_t epoch = 1'700'000'000'000'000;

/// Every sample is its own number, negated on the right.
PlanarSamples ramp(std::size_t first, std::size_t length) {
    PlanarSamples sound(2, std::vector<float>(length));
    std::iota(sound[0].begin(), sound[0].end(), static_cast<float>(first));
    std::transform(sound[0].begin(), sound[0].end(), sound[1].begin(), std::negate());
    return sound;
}

TEST(AudioRechunker, CutsUnevenChunksIntoEvenlyTimedFramesWithoutLosingASample) {
    AudioRechunker rechunker(2, 960, 48'000);
    std::size_t fed = 0;
    std::size_t frames = 0;
    for (const std::size_t length : {1024, 1024, 7, 0, 3000, 480, 225}) {
        const auto chunk = ramp(fed, length);
        fed += length;
        for (const auto& frame : rechunker.append(chunk, epoch + fed * 1'000'000 / 48'000)) {
            EXPECT_EQ(frame, (AudioRechunker::Frame{ramp(frames * 960, 960), epoch + frames * 20'000}));
            ++frames;
        }
    }
    EXPECT_EQ(frames, 6U);
}

TEST(AudioRechunker, FollowsASmallSlipSlowlyAndALargeOneAtOnce) {
    const struct {
        std::int64_t slip;
        std::int64_t correction;
        AudioRechunker::Stats stats;
    } cases[] = {
        {30'000, 234, {2, 0, 50'000, 30'000}}, {40'000, 312, {2, 0, 60'000, 40'000}}, {-300, -2, {2, 0, 19'700, 300}},
        {50'000, 50'000, {2, 1, 70'000, 0}},   {-50'000, -50'000, {2, 1, 0, 0}},
    };
    for (const auto& [slip, correction, stats] : cases) {
        SCOPED_TRACE(slip);
        AudioRechunker rechunker(2, 960, 48'000);
        EXPECT_EQ(rechunker.append(constantSound(0), epoch).at(0).ptsMicros, epoch - 20'000);
        EXPECT_TRUE(rechunker.append(constantSound(0, 0), epoch + 10'000).empty());
        EXPECT_EQ(rechunker.append(constantSound(0), epoch + 20'000 + slip).at(0).ptsMicros, epoch + correction);
        rechunker.reset();
        EXPECT_EQ(rechunker.takeStats(), stats);
        EXPECT_EQ(rechunker.takeStats(), AudioRechunker::Stats{});
    }
}

TEST(DriftCompensator, SteersTheSmoothedDepthTowardHalfAFrameBelowTheTarget) {
    DriftCompensator drift(20'000, 20'000, 0.01);
    const std::pair<std::uint64_t, double> cases[] = {{0, 1.005},      {10'000, 1.005},  {30'000, 1.0},
                                                      {50'000, 0.995}, {200'000, 0.995}, {40'000, 0.9975}};
    for (const auto& [depth, ratio] : cases) {
        drift.reset();
        EXPECT_DOUBLE_EQ(drift.update(depth, 40'000), ratio) << depth;
    }
    drift.update(0, 40'000);
    EXPECT_EQ(drift.smoothedDepthMicros(), 39'600);
}

TEST(DriftResampler, StretchesWithoutASeamBetweenBuffers) {
    const struct {
        double asked;
        double used;
        std::size_t firstLength;
        std::size_t secondLength;
    } cases[] = {{1, 1, 960, 960},
                 {1.005, 1.005, 964, 965},
                 {1.2, 1.005, 964, 965},
                 {0.5, 0.995, 955, 955},
                 {NAN, 0.995, 955, 955}};
    for (const auto& [asked, used, firstLength, secondLength] : cases) {
        SCOPED_TRACE(asked);
        DriftResampler resampler;
        PlanarSamples output;
        std::size_t produced = 0;
        for (const auto& [first, length] : {std::pair{0U, firstLength}, {960, secondLength}}) {
            resampler.process(constantSound(0, 0), asked, output); // must not disturb the position
            resampler.process(ramp(first, 960), asked, output);
            ASSERT_EQ(output[0].size(), length);
            for (std::size_t index = 0; index < length; ++index, ++produced) {
                ASSERT_NEAR(output[0][index], static_cast<double>(produced) / used, 0.001);
                ASSERT_EQ(output[1][index], -output[0][index]);
            }
        }
    }
}

TEST(DriftResampler, DoesNotInterpolateFromAnotherLayoutOrAcrossAReset) {
    DriftResampler resampler;
    PlanarSamples output;
    resampler.process({std::vector<float>(960, -1)}, 1.005, output);
    resampler.process(constantSound(1), 1.005, output);
    EXPECT_EQ(output, constantSound(1, 964));
    resampler.reset();
    resampler.process(constantSound(2), 1.005, output);
    EXPECT_EQ(output, constantSound(2, 964));
}

TEST(ClockEstimator, TrustsTheOldestQuickestRoundTripInItsWindow) {
    ClockEstimator clock(3);
    clock.add(2000, 0, 1999);
    EXPECT_FALSE(clock.lastRTTMicros() || clock.offsetMicros() || clock.localMicros(1));

    clock.add(1000, 5'000'500, 2001);
    clock.add(1000, 1400, 2001);
    clock.add(1000, 0, 9000);
    EXPECT_EQ(clock.offsetMicros(), 4'999'000);
    EXPECT_EQ(clock.localMicros(5'000'500), 1500U);
    EXPECT_EQ(clock.lastRTTMicros(), 8000U);

    clock.add(1000, 0, 9000);
    EXPECT_EQ(clock.offsetMicros(), -100);
}

TEST(ClockEstimator, SurvivesAnyHostClock) {
    for (const std::uint64_t reply : {0UL, 1UL << 63, (1UL << 63) + epoch + 50, ~0UL}) {
        ClockEstimator clock(10);
        clock.add(epoch, reply, epoch + 100);
        EXPECT_EQ(clock.localMicros(reply + 7), epoch + 57);
    }
}

} // namespace
} // namespace WimbraKit

#include "Platform/Linux/Sound/MixedStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Platform {
namespace {

constexpr std::size_t fragment = 960;

/// A stream whose samples count up from 1 in both channels, so that a hole, a repeat or a skip shows.
class CountingStream {
public:
    void play(MixedStream& stream, std::size_t length) {
        std::vector<float> interleaved;
        for (std::size_t index = 0; index < length; ++index) {
            interleaved.insert(interleaved.end(), 2, static_cast<float>(++played_));
        }
        stream.append(interleaved);
    }

private:
    std::size_t played_ = 0;
};

/// Mixes `stream` into a silent chunk, and gives back the left channel.
std::vector<float> mix(MixedStream& stream, std::size_t length) {
    PlanarSamples chunk(soundChannels, std::vector<float>(length));
    stream.mixInto(chunk);
    EXPECT_EQ(chunk[0], chunk[1]);
    return chunk[0];
}

/// The samples heard once the stream has begun, with 0 for a hole.
struct Heard {
    void add(const std::vector<float>& chunk) {
        for (const float sample : chunk) {
            if (sample != 0 || !samples.empty()) {
                samples.push_back(sample);
            }
        }
    }
    [[nodiscard]] std::size_t holes() const { return std::ranges::count(samples, 0.0F); }
    [[nodiscard]] std::size_t skips() const {
        std::size_t found = 0;
        for (std::size_t index = 1; index < samples.size(); ++index) {
            found += samples[index] != 0 && samples[index - 1] != 0 && samples[index] != samples[index - 1] + 1 ? 1 : 0;
        }
        return found;
    }
    std::vector<float> samples;
};

// Each stream's fragment comes just before or just after the recording's chunk, as the two threads of the server
// happen to run; with chunks of the server's quantum, or of the fragment's own length.
TEST(MixedStream, IsHeardWithoutHolesWhicheverComesFirst) {
    for (const std::vector<std::size_t>& chunks : {std::vector<std::size_t>{fragment}, {768, 1024, 1024, 1024, 768}}) {
        MixedStream stream(fragment);
        CountingStream application;
        Heard heard;
        std::mt19937 random(7);
        std::size_t recorded = 0;
        std::size_t sent = 0;
        for (std::size_t tick = 0; tick < 2000; ++tick) {
            const std::size_t length = chunks[tick % chunks.size()];
            const bool isLate = std::bernoulli_distribution(0.5)(random);
            if (!isLate) {
                for (; sent + fragment <= recorded + length; sent += fragment) {
                    application.play(stream, fragment);
                }
            }
            heard.add(mix(stream, length));
            recorded += length;
            if (isLate) {
                for (; sent + fragment <= recorded; sent += fragment) {
                    application.play(stream, fragment);
                }
            }
        }
        EXPECT_GE(heard.samples.size(), recorded - 4 * fragment) << chunks.size();
        EXPECT_EQ(heard.holes(), 0) << chunks.size();
        EXPECT_EQ(heard.skips(), 0) << chunks.size();
    }
}

TEST(MixedStream, BeginsWithAReserveAndAfterRunningDryGoesOnWithWhatComes) {
    MixedStream stream(fragment);
    CountingStream application;
    application.play(stream, fragment);
    EXPECT_EQ(mix(stream, fragment), std::vector<float>(fragment)) << "no reserve yet";
    application.play(stream, fragment);
    EXPECT_EQ(mix(stream, fragment).back(), fragment);
    EXPECT_EQ(mix(stream, fragment).front(), fragment + 1);
    EXPECT_EQ(mix(stream, fragment), std::vector<float>(fragment)) << "dry";

    // The hole lasts as long as the sound is late, and nothing that comes after it is lost.
    application.play(stream, fragment / 2);
    const auto resumed = mix(stream, fragment);
    EXPECT_EQ(resumed.front(), 2 * fragment + 1);
    EXPECT_EQ(resumed[fragment / 2], 0);
    application.play(stream, 2 * fragment);
    EXPECT_EQ(mix(stream, fragment).front(), 2 * fragment + fragment / 2 + 1);
    EXPECT_EQ(mix(stream, fragment).front(), 3 * fragment + fragment / 2 + 1) << "from its reserve";
}

TEST(MixedStream, AFasterDeviceDoesNotDelayItsSoundWithoutEnd) {
    MixedStream stream(fragment);
    CountingStream application;
    std::size_t played = 0;
    float last = 0;
    for (std::size_t tick = 0; tick < 5000; ++tick) {
        application.play(stream, fragment + 10);
        played += fragment + 10;
        last = mix(stream, fragment).back();
    }
    EXPECT_LE(static_cast<float>(played) - last, 4 * fragment);
}

// The recording that it goes into can stall while the stream's own device plays on.
TEST(MixedStream, KeepsOnlyWhatItCanStillUseWhileNothingIsMixedIn) {
    MixedStream stream(fragment);
    CountingStream application;
    application.play(stream, 2 * fragment);
    (void)mix(stream, fragment);
    std::size_t played = 2 * fragment;
    for (std::size_t tick = 0; tick < 500; ++tick) {
        application.play(stream, fragment);
        played += fragment;
    }
    EXPECT_LE(stream.held(), 8 * fragment);

    // Once the recording goes on, it hears the newest sound, and after one step down to its usual reserve goes on
    // without holes.
    EXPECT_GT(mix(stream, fragment).front(), static_cast<float>(played - 8 * fragment));
    Heard heard;
    for (std::size_t tick = 0; tick < 50; ++tick) {
        application.play(stream, fragment);
        heard.add(mix(stream, fragment));
    }
    EXPECT_EQ(heard.holes(), 0);
    EXPECT_EQ(heard.skips(), 0);
}

TEST(MixedStream, WhatIsLeftIsHeardOnceTheStreamEnds) {
    MixedStream stream(fragment);
    CountingStream application;
    application.play(stream, 2 * fragment + 100);
    EXPECT_EQ(mix(stream, fragment).back(), fragment);
    stream.drain();
    EXPECT_FALSE(stream.isDrained());
    EXPECT_EQ(mix(stream, fragment).back(), 2 * fragment);
    const auto last = mix(stream, fragment);
    EXPECT_EQ(last[99], 2 * fragment + 100);
    EXPECT_EQ(last[100], 0);
    EXPECT_TRUE(stream.isDrained());
}

} // namespace
} // namespace Platform

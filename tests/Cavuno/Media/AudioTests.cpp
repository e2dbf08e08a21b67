#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/AudioPlayer.h"
#include "Platform/Linux/Sound/OpusCodec.h"
#include "support/CapturedLog.h"
#include "support/FakeSoundCodec.h"
#include "support/FakeSoundPlayback.h"
#include "support/ManualExecutor.h"
#include "support/TestSoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using Messages::AudioFrame;
using Testing::constantSound;

std::vector<AudioFrame> framesOf(const std::vector<Message>& messages) {
    std::vector<AudioFrame> frames;
    for (const Messages::Any& message : messages) {
        frames.push_back(std::get<AudioFrame>(message));
    }
    return frames;
}

std::uint64_t microsOf(Base::Date date) {
    return static_cast<std::uint64_t>(date.time_since_epoch() / 1us);
}

TEST(AudioEncoder, NumbersOnThroughFailuresAndResetsAndRepeatsThePacketBefore) {
    Testing::FakeSoundCodec codec;
    AudioEncoder encoder(codec);
    const auto encode = [&](const Platform::PlanarSamples& chunk, std::uint64_t endMicros) {
        return framesOf(encoder.encode(chunk, endMicros));
    };
    using Frames = std::vector<AudioFrame>;

    EXPECT_EQ(encode({std::vector<float>(960)}, 0), Frames{});
    EXPECT_EQ(encode({std::vector<float>(960), std::vector<float>(961)}, 0), Frames{});
    EXPECT_EQ(encode(constantSound(0.1F), 120'000), (Frames{{{0, 100'000}, {10}, std::nullopt}}));
    EXPECT_EQ(encode(constantSound(-1), 140'000), Frames{});
    EXPECT_EQ(encode(constantSound(0.2F, 1440), 170'000), (Frames{{{1, 140'000}, {20}, {{100'000, {10}}}}}));

    encoder.reset();
    EXPECT_EQ(encode(constantSound(0.3F), 200'000), (Frames{{{2, 180'000}, {30}, std::nullopt}}));

    codec.available = false;
    EXPECT_THROW(AudioEncoder{codec}, AudioEncoder::OpusUnavailable);
}

class AudioPlayerTest : public testing::Test {
protected:
    static constexpr std::uint8_t loud = 100;

    void receive(std::uint32_t sequence, Base::Bytes packet = {loud}) {
        player.enqueue({{sequence, microsOf(clock.date() - 50ms)}, std::move(packet)});
    }

    /// The shape of the next buffers: "." silent, "<" fading in, "=" loud, ">" fading out.
    std::string play(int count) {
        std::string shapes;
        for (int turn = 0; turn < count; ++turn) {
            const std::vector<float> sound = speakers.pull().at(1);
            const auto isNear = [&](std::size_t index, float level) { return std::abs(sound[index] - level) < 0.002; };
            if (sound == std::vector<float>(960)) {
                shapes += '.';
            } else if (isNear(0, 0) && isNear(60, 0.5) && isNear(120, 1)) {
                shapes += '<';
            } else if (isNear(0, 1) && isNear(480, 0.5) && isNear(959, 0)) {
                shapes += '>';
            } else {
                shapes += std::ranges::min(sound) == 1 ? '=' : '!';
            }
        }
        return shapes;
    }

    Testing::CapturedLog log;
    Testing::ManualExecutor clock;
    Testing::FakeSoundCodec codec;
    Testing::FakeSoundPlayback speakers;
    AudioPlayer player{speakers, codec, clock};
};

TEST_F(AudioPlayerTest, FadesInConcealsALossAndFadesOutWhenDry) {
    receive(0);
    EXPECT_EQ(play(2), "..");
    receive(2);
    EXPECT_EQ(play(8), "<====>..");
    receive(3);
    receive(4);
    EXPECT_EQ(play(2), "<=");
}

TEST_F(AudioPlayerTest, APacketThatDoesNotDecodeIsSilentAndTheNextFadesIn) {
    receive(0);
    receive(1, {1, 2, 3});
    receive(3);
    EXPECT_EQ(play(4), "<..<");
    EXPECT_TRUE(log.contains("Opus decode: "));
}

TEST_F(AudioPlayerTest, FlushKeepsTheOutputAndStopClosesIt) {
    player.stop();
    EXPECT_EQ(log.text(), "");
    receive(0);
    receive(1);
    EXPECT_EQ(play(1), "<");
    player.flush();
    EXPECT_EQ(play(2), ">.");

    receive(2);
    player.stop();
    EXPECT_FALSE(speakers.isPlaying());
    EXPECT_EQ(log.text(), "Audio playing, output latency 30.0 ms\nAudio stopped\n");
    receive(3);
    EXPECT_EQ(play(1), ".");
    EXPECT_EQ(speakers.streamsOpened, 2);
}

TEST_F(AudioPlayerTest, KeepsItsPacketsWhenTheOutputChanges) {
    receive(0);
    receive(1);
    EXPECT_EQ(play(1), "<");
    speakers.source().outputChanged();
    receive(2);
    receive(3);
    EXPECT_EQ(speakers.streamsOpened, 2);
    EXPECT_EQ(play(3), "<==");
    EXPECT_EQ(player.takeStats().played, 4);
    EXPECT_TRUE(log.contains("Restarting audio: route or format changed"));
}

TEST_F(AudioPlayerTest, KeepsTryingToStartButComplainsOnce) {
    codec.available = false;
    receive(0);
    receive(1);
    codec.available = true;
    speakers.available = false;
    receive(2);
    receive(3);
    EXPECT_EQ(log.text(), "This device can't decode Opus\nAudio engine: no speakers\n");
    speakers.available = true;
    receive(4);
    EXPECT_EQ(play(2), "<=");
}

TEST_F(AudioPlayerTest, ReportsOnePeriodAtATime) {
    player.enqueue({{0, 0, AudioCodec::aacELD}, {loud}});
    EXPECT_FALSE(speakers.isPlaying());
    receive(0);
    receive(1);
    play(3);
    speakers.source().outputRanDry();

    const auto stats = player.takeStats();
    EXPECT_NEAR(stats.ratio, 0.9976, 0.0001);
    const AudioPlayer::Stats running{.buffer = {.stalls = 1}, .targetMicros = 40'000, .ratio = stats.ratio};
    auto expected = running;
    expected.received = 2;
    expected.played = 2;
    expected.underruns = 1;
    expected.minDepthMicros = 0;
    expected.maxDepthMicros = 40'000;
    expected.playoutMinusPtsMicros = 2 * (50'000 + 30'000);
    EXPECT_EQ(stats, expected);
    EXPECT_EQ(player.takeStats(), running);
}

TEST_F(AudioPlayerTest, AbsurdTimeStampsDoNotOverflowTheDelay) {
    const std::uint64_t longAgo = microsOf(clock.date()) - (1UL << 62);
    for (std::uint32_t sequence = 0; sequence < 4; ++sequence) {
        player.enqueue({{sequence, longAgo}, {loud}});
    }
    EXPECT_EQ(play(4), "<===");
    EXPECT_EQ(player.takeStats().playoutMinusPtsMicros, std::numeric_limits<std::int64_t>::max());
}

/// A tone on its way from a host whose clock drifts, over a network that loses and reorders, through the real codec.
class LongListen : public testing::TestWithParam<double> {
protected:
    static constexpr double hertz = 500; // ten periods a frame, so the host's frames are all alike

    LongListen() {
        // The encoder settles within a second; the next second's packets are sent round and round.
        AudioEncoder encoder(codec);
        recording = framesOf(encoder.encode(Testing::tone(hertz, 96'000), 2'000'000));
        recording.erase(recording.begin(), recording.begin() + 50);
        send(0);
    }

    void send(std::uint32_t sequence) {
        const std::uint64_t ptsMicros = microsOf(clock.date() - 20ms);
        AudioFrame frame = recording[sequence % recording.size()];
        frame.header = {sequence, ptsMicros};
        frame.previous->ptsMicros = ptsMicros - 20'000;
        wasLost = !wasLost && random() % 19 == 0; // one in twenty, never two in a row
        if (!wasLost) {
            const bool isOvertaken = random() % 10 == 0;
            const Base::Duration delay = 5ms + random() % 5000 * 1us + (isOvertaken ? 25ms : 0ms);
            clock.postAfter(delay, [this, frame] { player.enqueue(frame); }).dismiss();
        }
        const auto interval = Base::toDuration(20ms * (1 + GetParam()));
        sender = clock.postAfter(interval, [this, sequence] { send(sequence + 1); });
    }

    /// Plays for about a second, and gives the loudness of the quietest buffer and the largest step between samples.
    std::pair<float, float> listen() {
        float quietest = 1;
        float largestStep = 0;
        for (int turn = 0; turn < 50; ++turn) {
            const std::vector<float> sound = speakers.pull().front();
            quietest = std::min(quietest, std::ranges::max(sound));
            for (const float sample : sound) {
                largestStep = std::max(largestStep, std::abs(sample - std::exchange(lastSample, sample)));
            }
            clock.advance(std::ssize(sound) * 1'000'000'000ns / 48'000);
        }
        return {quietest, largestStep};
    }

    Testing::CapturedLog log;
    Testing::ManualExecutor clock;
    Platform::OpusCodec codec;
    Testing::FakeSoundPlayback speakers;
    AudioPlayer player{speakers, codec, clock};
    std::mt19937 random{1};
    std::vector<AudioFrame> recording;
    bool wasLost = false;
    float lastSample = 0;
    Base::Hold sender;
};

TEST_P(LongListen, StaysContinuousWithABoundedDelayForTenMinutes) {
    clock.advance(100ms);
    listen();
    auto stats = player.takeStats();
    std::int64_t longestDelay = 0;
    for (int second = 0; second < 600; ++second) {
        const auto [quietest, largestStep] = listen();
        ASSERT_GT(quietest, 0.25) << "a gap in second " << second;
        ASSERT_LT(largestStep, 0.1) << "a click in second " << second;
        stats = player.takeStats();
        longestDelay = std::max(longestDelay, stats.playoutMinusPtsMicros / stats.played);
    }
    EXPECT_LT(longestDelay, 150'000);
    EXPECT_GT(stats.buffer.recovered, 1500);
    EXPECT_LT(stats.buffer.concealed + stats.buffer.stalls + stats.buffer.trimmed, 100) << "of 30,000 frames";
    EXPECT_EQ(stats.buffer.rebuffers, 0);
}

INSTANTIATE_TEST_SUITE_P(ClockDrift, LongListen, testing::Values(-0.003, 0.003));

} // namespace
} // namespace Cavuno

#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/DisplayStreamer.h"
#include "WimbraKit/Media/VideoEncoder.h"
#include "support/Await.h"
#include "support/CapturedLog.h"
#include "support/FakeDisplays.h"
#include "support/FakeScreenCapture.h"
#include "support/FakeSoundCodec.h"
#include "support/FakeVideoCodecs.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace WimbraKit;

constexpr int invalidSession = Platform::CompressionError::invalidSession;

struct DisplayStreamerTest : testing::Test {
    void make() {
        streamer.emplace(
            DisplayStreamer::Services{displays, screen, compression, sound}, options,
            [this](Message message) {
                if (const auto* frame = message.as<Messages::VideoFrame>()) {
                    frames.push_back(*frame);
                } else {
                    ++audioFrames;
                }
            },
            [this](DisplayStreamer&, std::exception_ptr error) { stops.push_back(error); });
    }

    void start() {
        make();
        Testing::await(executor, streamer->start());
    }

    void change() {
        screen.change();
        executor.advance(20ms);
    }

    /// "K" for each keyframe and "d" for each other frame.
    [[nodiscard]] std::string kinds() const {
        std::string text;
        for (const Messages::VideoFrame& frame : frames) {
            text += frame.header.isKeyframe ? 'K' : 'd';
        }
        return text;
    }

    Testing::CapturedLog log;
    Testing::ManualExecutor executor;
    Testing::FakeDisplays displays;
    Testing::FakeScreenCapture screen{executor};
    Testing::FakeVideoCompression compression;
    Testing::FakeSoundCapture sound;
    Testing::FakeSoundCodec soundCodec;
    AudioEncoder audioEncoder{soundCodec};
    DisplayStreamer::Options options{.displayID = 1, .bitRate = 15'000'000, .audioEncoder = &audioEncoder};
    std::vector<Messages::VideoFrame> frames;
    int audioFrames = 0;
    std::vector<std::exception_ptr> stops;
    std::optional<DisplayStreamer> streamer;
};

TEST_F(DisplayStreamerTest, OpensWithAKeyframeAndThenSendsOnlyChanges) {
    displays.set({Testing::makeDisplay(1, 5120, 2880)});
    start();
    executor.advance(10s);
    change();

    ASSERT_EQ(kinds(), "Kd");
    EXPECT_EQ(frames[0].data, Testing::fakeVideoData(true, 0));
    EXPECT_EQ(frames[1].header.sequence, 1);
    EXPECT_EQ(frames[1].header.displayID, 1);
    EXPECT_EQ(screen.grabCount, 2);
    EXPECT_EQ(compression.opened.at(0),
              (Platform::CompressionSettings{
                  .size = {2560, 1440}, .bitRate = 15'000'000, .frameRate = 60, .keyframeInterval = 2s}));
}

TEST_F(DisplayStreamerTest, ABusyScreenIsHeldToTheRateAndItsLastChangeIsNotLost) {
    start();
    for (int millisecond = 0; millisecond < 250; ++millisecond) {
        screen.change();
        executor.advance(4ms);
    }
    executor.advance(1s);
    EXPECT_NEAR(frames.size(), 61, 2);
    EXPECT_EQ(frames.back().data.back(), 250);
}

TEST_F(DisplayStreamerTest, ARequestedKeyframeRepeatsTheLastImageAtALaterTime) {
    make();
    streamer->requestKeyframe();
    executor.runUntilIdle();
    EXPECT_EQ(kinds(), "");

    Testing::await(executor, streamer->start());
    streamer->requestKeyframe();
    executor.runUntilIdle();
    ASSERT_EQ(kinds(), "KK");
    EXPECT_EQ(screen.grabCount, 1);
    EXPECT_EQ(compression.times[1] - compression.times[0], 1ms);
}

TEST_F(DisplayStreamerTest, AKeyframeLostInsideTheEncoderIsMadeAgainOnAStillScreen) {
    start();
    compression.framesToLose = 1;
    streamer->requestKeyframe();
    executor.advance(1s);
    EXPECT_EQ(kinds(), "KK");
    EXPECT_TRUE(log.contains("Encode failed"));
}

TEST_F(DisplayStreamerTest, RebuildsTheEncoderAtTheThirdFailureAndResumesWithAKeyframe) {
    start();
    compression.failures = {-5, -5};
    change();
    executor.advance(1s);
    EXPECT_EQ(compression.opened.size(), 1);

    compression.failures = {-5, -5, -5};
    change();
    executor.advance(1s);
    EXPECT_EQ(compression.opened.size(), 2);
    EXPECT_EQ(kinds(), "KdK");
    EXPECT_EQ(frames.back().header.sequence, 2);
    EXPECT_TRUE(stops.empty());
}

TEST_F(DisplayStreamerTest, GivesUpOnceWhenRebuildingDoesNotHelp) {
    compression.failures.assign(10, invalidSession);
    start();
    executor.advance(1s);
    change();
    EXPECT_EQ(compression.opened.size(), 4);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_THROW(std::rethrow_exception(stops[0]), VideoEncoder::Failure);
}

TEST_F(DisplayStreamerTest, GivesUpWhenTheEncoderCannotBeRebuilt) {
    start();
    compression.failures = {invalidSession};
    compression.openFailure = -7;
    change();
    change();
    EXPECT_EQ(stops.size(), 1);
    EXPECT_EQ(kinds(), "K");
}

TEST_F(DisplayStreamerTest, FailuresToBeginAreThrownAndTheSystemsStopIsReported) {
    compression.openFailure = -7;
    EXPECT_THROW(make(), VideoEncoder::Failure);
    compression.openFailure.reset();

    screen.startFailure = "refused";
    EXPECT_THROW(start(), std::runtime_error);
    EXPECT_FALSE(streamer->isCapturing());
    screen.startFailure.reset();

    start();
    screen.stop(Platform::CaptureStoppedByUser("enough"));
    executor.runUntilIdle();
    ASSERT_EQ(stops.size(), 1);
    EXPECT_THROW(std::rethrow_exception(stops[0]), Platform::CaptureStoppedByUser);
}

TEST_F(DisplayStreamerTest, FallsBackToH264In420) {
    options.codec = VideoCodec::hevc;
    options.videoRequest = VideoRequest{.codecs = VideoCodecs::all, .quality = VideoQuality::text};
    start();
    EXPECT_EQ(frames.at(0).header.codec, VideoCodec::h264);
    EXPECT_TRUE(log.contains("Encoder refused 4:4:4, capturing 4:2:0"));
}

TEST_F(DisplayStreamerTest, SoundTakesItsShareOfTheBitRateOnlyWhileItIsCaptured) {
    start();
    EXPECT_FALSE(sound.isCapturing());

    Testing::await(executor, streamer->setCapturesAudio(true));
    sound.deliver();
    EXPECT_EQ(audioFrames, 1);
    EXPECT_EQ(compression.bitRate, 14'904'000);

    Testing::await(executor, streamer->setCapturesAudio(false));
    EXPECT_FALSE(sound.isCapturing());
    EXPECT_EQ(compression.bitRate, 15'000'000);

    options.audioEncoder = nullptr;
    options.capturesAudio = true;
    start();
    Testing::await(executor, streamer->setCapturesAudio(true));
    EXPECT_FALSE(streamer->capturesAudio());
    EXPECT_FALSE(sound.isCapturing());
}

TEST_F(DisplayStreamerTest, NothingLeavesAStoppedStreamer) {
    options.capturesAudio = true;
    start();
    ASSERT_TRUE(sound.isCapturing());
    Testing::await(executor, streamer->stop());
    EXPECT_FALSE(streamer->isCapturing());

    Testing::await(executor, streamer->start());
    streamer->requestKeyframe();
    change();
    EXPECT_EQ(kinds(), "K");
    EXPECT_FALSE(sound.isCapturing());
}

} // namespace
} // namespace Cavuno

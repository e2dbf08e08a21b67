#include "Cavuno/Media/VideoPipeline.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "Platform/Linux/Video/PixelConverter.h"
#include "Platform/Linux/Video/X264Compression.h"
#include "support/Bitmap.h"
#include "support/FakeScreenCapture.h"
#include "support/ManualExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using Testing::Bitmap;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int bitRate = 15'000'000;
constexpr auto frameInterval = Base::Duration(1s) / 60;
constexpr double sharp = 38;

/// The real codecs on simulated time, joined by a link with a third more than the stream's bit rate. What the tests
/// find therefore does not depend on the speed of the machine.
struct VideoQualityTest : testing::Test {
    struct Frame {
        Base::Instant sent;
        Base::Instant arrives;
        bool isKeyframe;
        std::size_t size;
    };

    VideoQualityTest() {
        show(Bitmap::filled(width, height, 0x304050));
        pipeline.start();
        executor.advance(100ms);
        frames.clear();
    }

    void show(Bitmap bitmap) {
        original = std::move(bitmap);
        converter.convert(original.pixels.data(), 0, height);
        screen.show(converter.image());
        executor.runUntilIdle();
    }

    void send(const Messages::VideoFrame& frame) {
        const Base::Seconds transfer(8.0 * static_cast<double>(frame.data.size()) / (bitRate * 4 / 3));
        linkFreeAt = std::max(linkFreeAt, executor.now()) + Base::toDuration(transfer);
        frames.push_back({executor.now(), linkFreeAt, frame.header.isKeyframe, frame.data.size()});
        arrivals.push_back(executor.postAt(linkFreeAt, [this, data = frame.data] { decoder->decode(data); }));
    }

    /// Of what the viewer sees now.
    double psnr() {
        decoder->draw(picture);
        return Testing::lumaPSNR(original, picture);
    }

    /// Checks the frames since `start` against the bit rate, and that few of them queue on the link.
    void expectSteadyStream(Base::Instant start) {
        double bits = 0;
        int late = 0;
        for (const Frame& frame : frames) {
            bits += 8.0 * static_cast<double>(frame.size);
            late += frame.arrives - frame.sent > 60ms ? 1 : 0;
        }
        EXPECT_LE(bits, bitRate * Base::Seconds(executor.now() - start + 100ms).count());
        EXPECT_LE(late, std::ssize(frames) / 20);
    }

    Testing::ManualExecutor executor;
    Bitmap original;
    Platform::PixelConverter converter{width, height, width, height};
    Testing::FakeScreenCapture screen{executor};
    std::unique_ptr<Platform::ScreenStream> stream = screen.open(1, {width, height});
    Platform::X264Compression compression;
    VideoPipeline pipeline{
        *stream,
        compression,
        1,
        {.width = width, .height = height, .bitRate = bitRate, .frameRate = 60, .keyframeInterval = 2s},
        [this](Message message) { send(*message.as<Messages::VideoFrame>()); },
        [](std::exception_ptr) { ADD_FAILURE() << "the capture stopped"; }};
    Base::Instant linkFreeAt;
    std::vector<Frame> frames;
    std::vector<Base::Hold> arrivals;
    std::unique_ptr<Platform::VideoDecoder> decoder =
        Platform::LibavDecoding().makeDecoder(Platform::VideoStandard::h264);
    Platform::Picture picture;
};

TEST_F(VideoQualityTest, TextIsSharpHalfASecondAfterItAppearsAndAfterAKeyframe) {
    show(Bitmap::textPage(width, height));
    executor.advance(500ms);
    EXPECT_GE(psnr(), sharp);

    executor.advance(500ms);
    frames.clear();
    pipeline.encodeKeyframe();
    executor.advance(500ms);
    ASSERT_TRUE(frames.at(0).isKeyframe);
    EXPECT_LE(frames[0].arrives - frames[0].sent, 70ms);
    EXPECT_GE(psnr(), sharp);
}

TEST_F(VideoQualityTest, AKeyframeOnRequestKeepsToItsTimeOnceAnotherHasShownWhatThePageCosts) {
    show(Bitmap::textPage(width, height));
    executor.advance(1s);
    for (int request = 0; request < 2; ++request) {
        frames.clear();
        pipeline.encodeKeyframe();
        executor.advance(1s);
        ASSERT_TRUE(frames.at(0).isKeyframe);
    }
    // The 66 ms that it may take at the stream's bit rate, on a link a third faster.
    EXPECT_LE(frames[0].arrives - frames[0].sent, 50ms);
}

TEST_F(VideoQualityTest, AStillScreenFallsSilentEvenIfItIsRedrawn) {
    show(Bitmap::textPage(width, height));
    executor.advance(1s);
    frames.clear();
    executor.advance(1min);
    screen.change();
    executor.advance(1min);
    EXPECT_TRUE(frames.empty());
}

// The viewer learns of a lost frame only from a later one.
TEST_F(VideoQualityTest, TheLastChangeIsFollowedByOneEmptyFrame) {
    executor.advance(1s);
    frames.clear();
    Bitmap screenWithCaret = original;
    screenWithCaret.fill(100, 500, 2, 16, 0);
    show(screenWithCaret);
    executor.advance(100ms);
    ASSERT_EQ(frames.size(), 1U);
    decoder->draw(picture);

    executor.advance(1min);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_LT(frames[1].sent - frames[0].sent, 500ms);
    EXPECT_LT(frames[1].size, 200U);
    EXPECT_TRUE(decoder->draw(picture).isEmpty());
}

TEST_F(VideoQualityTest, TypingNeitherBlursThePageNorWaitsForItsKeyframes) {
    show(Bitmap::textPage(width, height));
    executor.advance(5s);
    const double before = psnr();
    frames.clear();

    for (int key = 0; key < 30; ++key) {
        Bitmap page = original;
        page.fill(100 + key * 8, 500, 5, 10, 0);
        show(page);
        EXPECT_LT(frames.back().size, 10'000) << key;
        executor.advance(150ms);
        EXPECT_GE(psnr(), std::max(before - 1, sharp)) << key;
    }
    EXPECT_EQ(std::ranges::count(frames, true, &Frame::isKeyframe), 3);
}

TEST_F(VideoQualityTest, FastScrollingTextStaysReadableAndWithinTheRate) {
    constexpr int step = 25;
    constexpr int count = 150;
    const Bitmap page = Bitmap::textPage(width, height + step * count);
    show(page.rows(0, height));
    executor.advance(1s);
    frames.clear();

    const Base::Instant start = executor.now();
    for (int number = 1; number <= count; ++number) {
        show(page.rows(number * step, height));
        executor.advance(frameInterval);
        if (number == 40 || number == count) {
            EXPECT_GE(psnr(), 33) << number;
        }
    }
    EXPECT_GE(frames.size(), count - 2);
    EXPECT_EQ(std::ranges::count(frames, true, &Frame::isKeyframe), 1);
    expectSteadyStream(start);
}

TEST_F(VideoQualityTest, FilmKeepsItsFrameRateWithinTheBitRate) {
    constexpr int count = 60;
    const Base::Instant start = executor.now();
    for (int number = 0; number < count; ++number) {
        show(Bitmap::film(width, height, number));
        executor.advance(frameInterval);
    }
    EXPECT_GE(frames.size(), count);
    expectSteadyStream(start);
    EXPECT_GE(psnr(), 33);
}

TEST_F(VideoQualityTest, NoiseCostsFramesRatherThanFloodingTheLink) {
    std::minstd_rand random;
    Bitmap noise = Bitmap::filled(width, height + 60, 0);
    std::ranges::generate(noise.pixels, [&] { return random() % 2 * 0xFFFFFF; });
    for (int number = 0; number < 60; ++number) {
        std::ranges::rotate(noise.pixels, noise.pixels.begin() + 100'003);
        show(noise.rows(0, height));
        executor.advance(frameInterval);
    }
    ASSERT_GE(frames.size(), 2);
    // Each frame may be huge, but none is made before the link has nearly sent the one before.
    EXPECT_LE(frames[frames.size() - 2].arrives - frames.back().sent, 70ms);
}

} // namespace
} // namespace Cavuno

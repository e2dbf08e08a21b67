/*
 * Drives received video from encoded bytes to visible pixels: an assembler turns frames into
 * samples, a display layer has them decoded, and the event loop brings the finished picture to the
 * main thread. The first tests use a fake decoder and marked shades; the later ones push real
 * H.264 from Sender, or HEVC from ffmpeg, through a VideoReceiver. Pictures arrive asynchronously,
 * so a test must run the loop until the expected color appears before it looks at anything else.
 */
#include "Platform/Linux/Video/PixelConverter.h"
#include "Platform/Linux/Video/X264Compression.h"
#include "VideoReceiver.h"
#include "WimbraKit/Media/AnnexB.h"
#include "WimbraKit/Media/VideoEncoder.h"
#include "support/Await.h"
#include "support/FakeVideoCodecs.h"
#include "support/Process.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <random>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using Messages::VideoFrame;
using Testing::Bitmap;
using Testing::fakeVideoData;

constexpr VideoFrameHeader keyframe{.isKeyframe = true};
constexpr VideoFrameHeader delta{};

TEST(SampleBufferAssembler, PassesOnlyWhatCanBeDecoded) {
    SampleBufferAssembler assembler;
    EXPECT_FALSE(assembler.assemble(delta, fakeVideoData(false)));
    // The low five bits of an H.264 unit's first byte give its type: 0x67 is 7, a sequence
    // parameter set, and 0x65 is 5, a keyframe slice. The picture parameter set is missing, so the
    // slice is refused although the frame is marked as a keyframe.
    EXPECT_FALSE(assembler.assemble(keyframe, Base::Bytes{0, 0, 1, 0x67, 1, 0, 0, 1, 0x65, 1}));
    EXPECT_TRUE(assembler.needsKeyframe);

    // Parameter sets alone show nothing, but open the way.
    EXPECT_FALSE(assembler.assemble(keyframe, Base::Bytes{0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 1}));
    // All 64 bits set does not fit a signed timestamp, so it has to be clamped to INT64_MAX rather
    // than wrap around to -1.
    EXPECT_EQ(assembler.assemble({.ptsMicros = ~0ULL}, fakeVideoData(false)).value().ptsMicros, INT64_MAX);
    // The parameter sets accepted so far are H.264, so a delta frame of the other codec has
    // nothing to be decoded with.
    EXPECT_FALSE(assembler.assemble({.codec = VideoCodec::hevc}, fakeVideoData(false)));

    assembler.needsKeyframe = true;
    EXPECT_FALSE(assembler.assemble(delta, fakeVideoData(false)));
    EXPECT_TRUE(assembler.assemble(keyframe, fakeVideoData(true)));
    EXPECT_TRUE(assembler.assemble(delta, fakeVideoData(false)));
}

// The layer is constructed from the loop and the decoding, so both are declared before it and
// outlive it.
struct DisplayLayerTest : testing::Test {
    void enqueue(bool isKeyframe, std::uint8_t shade) {
        // value() needs a sample, so the first frame a test enqueues must be a keyframe.
        layer.enqueue(assembler.assemble({.isKeyframe = isKeyframe}, fakeVideoData(isKeyframe, shade)).value());
    }

    // Runs the loop until the low byte of the top left pixel equals the shade. Having no picture
    // yet counts as not shown.
    [[nodiscard]] bool shows(std::uint8_t shade) {
        return loop.runUntil([&] { return layer.picture() && (layer.picture()->at(0, 0) & 0xFF) == shade; });
    }

    Base::EventLoop loop;
    Testing::FakeVideoDecoding decoding;
    SampleBufferAssembler assembler;
    DisplayLayer layer{loop, decoding};
};

TEST_F(DisplayLayerTest, ABusyMainThreadGetsOnlyTheNewestPicture) {
    int notices = 0;
    const Base::Hold watch = layer.watch([&](Platform::RowRange) { ++notices; });
    for (std::uint8_t shade = 1; shade <= 50; ++shade) {
        enqueue(shade == 1, shade);
    }
    // The loop has not run yet, so all 50 pictures pile up behind it. Once it runs, the watcher
    // may hear of two at most, and the last must be among them.
    ASSERT_TRUE(Testing::eventually([&] { return decoding.decodedCount == 50; }));
    ASSERT_TRUE(shows(50));
    EXPECT_LE(notices, 2);
}

TEST_F(DisplayLayerTest, ARemovedImageDoesNotComeBack) {
    enqueue(true, 1);
    ASSERT_TRUE(shows(1));
    enqueue(false, 2);
    // Picture 2 is now decoded, but the loop has not run since, so it is still on its way when the
    // image is removed below.
    ASSERT_TRUE(Testing::eventually([&] { return decoding.decodedCount == 2; }));

    std::vector<bool> hadPicture;
    const Base::Hold watch = layer.watch([&](Platform::RowRange) { hadPicture.push_back(layer.picture() != nullptr); });
    layer.flushAndRemoveImage();
    loop.drain();
    enqueue(true, 3);
    ASSERT_TRUE(shows(3));
    // One notice for the removal and one for picture 3. If picture 2 slipped through after the
    // removal, there would be another true.
    EXPECT_EQ(hadPicture, (std::vector{false, true}));
}

/// A real H.264 stream of small frames.
class Sender {
public:
    // Source and target sizes are equal, so the converter does not scale. The callback captures
    // this, so a Sender must stay where it was built.
    Sender(int width, int height)
        : converter_(width, height, width, height),
          encoder_(compression_, {.width = width, .height = height, .bitRate = 15'000'000, .frameRate = 60},
                   [this](EncodedFrame frame) { frame_ = {{.isKeyframe = frame.isKeyframe}, std::move(frame.data)}; }) {
    }

    VideoFrame encode(const Bitmap& bitmap, bool isKeyframe = false) {
        converter_.convert(bitmap.pixels.data(), 0, bitmap.height);
        // The callback has to fill frame_ before this call returns, or the previous frame would be
        // handed out. Each frame is stamped one second after the last.
        encoder_.encode(converter_.image(), now_ += 1s, isKeyframe, 0);
        return frame_;
    }

private:
    Platform::X264Compression compression_;
    Platform::PixelConverter converter_;
    VideoEncoder encoder_;
    VideoFrame frame_;
    Base::Instant now_;
};

TEST(VideoPlayback, RepaintsOnlyTheRowsThatChangedAndLosesNoneOfThem) {
    VideoReceiver viewer;
    Sender sender(200, 410);
    Bitmap screen = Bitmap::filled(200, 410, 0xFFFFFF);
    viewer.receive(sender.encode(screen));
    ASSERT_TRUE(viewer.shows(199, 409, 0xFFFFFF));
    // Held to the end, to prove that later updates don't paint into a picture somebody still has.
    const auto held = viewer.layer.picture();

    Platform::RowRange changed;
    const Base::Hold watch = viewer.layer.watch([&](Platform::RowRange rows) { changed = rows; });
    const std::vector tops{0, 96, 192, 288, 400};
    for (const int top : tops) {
        screen.fill(0, top, 16, 10, 0);
        viewer.receive(sender.encode(screen));
        ASSERT_TRUE(viewer.shows(8, top + 4, 0));
        EXPECT_LE(changed.top, top);
        EXPECT_GE(changed.bottom, top + 10);
        // Some slack around the ten changed rows is fine, a full repaint is not: for the square at
        // 96, rows 80 to 128 pass, while 0 to 410 fail.
        EXPECT_LE(changed.bottom - changed.top, 48);
    }
    // Each update reported only its own rows, so a square missed when carrying rows from one
    // picture to the next would show up here as white.
    for (const int top : tops) {
        EXPECT_LE(Testing::colorDistance(viewer.layer.picture()->at(8, top + 4), 0), 4) << top;
        EXPECT_LE(Testing::colorDistance(held->at(8, top + 4), 0xFFFFFF), 4) << top;
    }
}

TEST(VideoPlayback, FollowsAChangeOfSize) {
    VideoReceiver viewer;
    // Grows, then shrinks. H.264 codes blocks of 16 pixels, so 322 is coded as 336 and cropped;
    // the bottom right pixel and the width check that the padding stays out.
    for (const auto& [width, color] : {std::pair{64, 0xFF0000U}, {322, 0x00FF00U}, {32, 0x0000FFU}}) {
        viewer.receive(Sender(width, width).encode(Bitmap::filled(width, width, color)));
        ASSERT_TRUE(viewer.shows(width - 1, width - 1, color));
        EXPECT_EQ(viewer.layer.picture()->width, width);
    }
}

TEST(VideoPlayback, AnUndecodableFrameIsReportedAndTheLastGoodPictureStays) {
    VideoReceiver viewer;
    Sender sender(320, 256);
    viewer.receive(sender.encode(Bitmap::filled(320, 256, 0x808080)));
    ASSERT_TRUE(viewer.shows(0, 0, 0x808080));

    // 0x41 is type 1, an ordinary slice, so the assembler lets it through and the garbage behind
    // it reaches the decoder.
    viewer.receive({delta, {0, 0, 1, 0x41, 0x80, 0x80, 0x80, 0x80}});
    EXPECT_TRUE(viewer.loop.runUntil([&] { return viewer.layer.failure().has_value(); }));
    EXPECT_TRUE(viewer.shows(0, 0, 0x808080));

    viewer.layer.flush();
    EXPECT_FALSE(viewer.layer.failure());
    viewer.receive(sender.encode(Bitmap::filled(320, 256, 0x0000FF), true));
    EXPECT_TRUE(viewer.shows(0, 0, 0x0000FF));
}

TEST(VideoPlayback, TheNextKeyframeMendsAnyCorruption) {
    VideoReceiver viewer;
    Sender sender(320, 256);
    // Default seeded, so each run damages the same bytes and a failing round can be repeated.
    std::minstd_rand random;
    for (int round = 0; round < 60; ++round) {
        for (int number = 0; number < 3; ++number) {
            // Only even rounds start with a keyframe; odd rounds damage nothing but delta frames.
            VideoFrame frame = sender.encode(Bitmap::film(320, 256, number), number == 0 && round % 2 == 0);
            // Every third round aims at the parameter sets and slice headers.
            const std::size_t reach = round % 3 == 0 ? 48 : frame.data.size();
            for (int hit = 0; hit < 3; ++hit) {
                // at() throws if a frame is shorter than the 48 bytes aimed at, so the film has to
                // encode to at least that many.
                frame.data.at(random() % reach) = static_cast<std::uint8_t>(random());
            }
            // Every fifth round also cuts the frame to a random shorter length, which may be zero.
            frame.data.resize(round % 5 == 0 ? random() % frame.data.size() : frame.data.size());

            // A keyframe makes the layer drop what waits before it, so wait until this one has had its effect.
            const auto before = viewer.layer.picture();
            viewer.receive(frame);
            // Running into the timeout is fine, since a damaged frame may bring neither a failure
            // nor a new picture.
            std::ignore =
                viewer.loop.runUntil([&] { return viewer.layer.failure() || viewer.layer.picture() != before; }, 20ms);
        }
        // The color alternates, so a picture left over from the round before cannot pass for the
        // mended one.
        const std::uint32_t color = round % 2 == 0 ? 0x2040C0 : 0xC04020;
        const VideoFrame mending = sender.encode(Bitmap::filled(320, 256, color), true);
        viewer.layer.flush();
        viewer.receive(mending);
        ASSERT_TRUE(viewer.shows(0, 0, color) && viewer.shows(319, 255, color)) << round;
    }
}

/// Three frames of HEVC by x265: red, then twice with a blue square.
std::vector<VideoFrame> foreignHEVC(const char* pixelFormat) {
    // n is the frame number, so enable=n is off for frame 0 and on for 1 and 2. The square lies at
    // the top left, covering 0 to 63 both ways.
    const std::string source = fmt::format("color=red:s=322x240,format=rgb24[a];color=blue:s=64x64,format=rgb24[b];"
                                           "[a][b]overlay=format=rgb:enable=n,scale=out_color_matrix=bt709,format={}",
                                           pixelFormat);
    // Needs an ffmpeg with libx265. aud=1 puts a delimiter before each picture, which the loop
    // below splits at.
    const std::string stream = Testing::run({{"ffmpeg",
                                              "-v",
                                              "error",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              source,
                                              "-frames:v",
                                              "3",
                                              "-c:v",
                                              "libx265",
                                              "-tune",
                                              "zerolatency",
                                              "-x265-params",
                                              "aud=1:qp=10:log-level=none",
                                              "-colorspace",
                                              "bt709",
                                              "-f",
                                              "hevc",
                                              "-"}});
    constexpr std::uint8_t delimiter = 35;
    std::vector<VideoFrame> frames;
    // Starts out true so that the first unit opens a frame. After that, a delimiter opens one only
    // once the current frame holds a slice, which is any type below 32; parameter sets, 32 to 34,
    // stay with the picture they precede.
    bool hasPicture = true;
    for (const Base::ByteView unit : AnnexB::nalUnits(Base::asBytes(stream))) {
        const std::uint8_t type = AnnexB::nalType(unit, VideoCodec::hevc);
        if (hasPicture && (type == delimiter || frames.empty())) {
            frames.push_back({{.isKeyframe = frames.empty(), .codec = VideoCodec::hevc}});
            hasPicture = false;
        }
        hasPicture = hasPicture || type < 32;
        Base::append(frames.back().data, AnnexB::startCode);
        Base::append(frames.back().data, unit);
    }
    return frames;
}

TEST(VideoPlayback, DecodesHEVCAndHEVC444FromAnotherEncoderBetweenH264) {
    VideoReceiver viewer;
    EXPECT_TRUE(viewer.decoding.decodesChroma444());
    for (const auto& [pixelFormat, isChroma444] :
         {std::pair{"yuv420p", false}, {"yuv444p", true}, {"yuv420p10le", false}}) {
        SCOPED_TRACE(pixelFormat);
        const std::vector<VideoFrame> frames = foreignHEVC(pixelFormat);
        ASSERT_EQ(frames.size(), 3);
        viewer.receive(frames[0]);
        EXPECT_TRUE(viewer.shows(32, 32, 0xFF0000));
        viewer.receive(frames[1]);
        EXPECT_TRUE(viewer.shows(32, 32, 0x0000FF));
        // Outside the square, so the delta frame must have kept the red of the first one.
        EXPECT_TRUE(viewer.shows(321, 239, 0xFF0000));
        EXPECT_EQ(viewer.assembler.isChroma444(), isChroma444);

        // Switching back to H.264 in each pass makes the receiver change codec in both directions,
        // and the 4:4:4 flag must not stick after the second pass.
        viewer.receive(Sender(64, 64).encode(Bitmap::filled(64, 64, 0x00FF00)));
        EXPECT_TRUE(viewer.shows(32, 32, 0x00FF00));
        EXPECT_FALSE(viewer.assembler.isChroma444());
    }
}

} // namespace
} // namespace Cavuno

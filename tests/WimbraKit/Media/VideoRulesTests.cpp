/*
 * Feeds fixed inputs to the video rules and compares exact results, so the tables double as a
 * record of the limits and rounding. Byte streams are spelled as hex text and turned into bytes by
 * hex, with spaces marking the fields. The rules that depend on time receive their instants and
 * durations as arguments, so a run takes no real waiting. The stateful ones, such as the pacer and
 * the recovery counter, are built anew for each scenario because earlier calls change later
 * answers.
 */
#include "WimbraKit/Media/AnnexB.h"
#include "WimbraKit/Media/CaptureSize.h"
#include "WimbraKit/Media/CaptureStops.h"
#include "WimbraKit/Media/DisplayModeMatch.h"
#include "WimbraKit/Media/EncoderRecovery.h"
#include "WimbraKit/Media/FramePacer.h"
#include "WimbraKit/Media/IdleRefinement.h"
#include "WimbraKit/Media/ThumbnailPolicy.h"
#include "support/HexBytes.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Testing::hex;

TEST(AnnexB, SplitsAtShortAndLongStartCodes) {
    // Bytes before the first start code are dropped, and so are empty units between adjacent
    // codes. A four-byte code claims just one extra zero: in 67 00 00000001 the first 00 stays
    // with the unit, giving 6700. A trailing zero also stays, as 4100 shows.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"00000001 67aa 000001 68bb", {"67aa", "68bb"}},
        {"000001 67 00 00000001 68", {"6700", "68"}},
        {"ffff 000001 6501 0001", {"65010001"}},
        {"000001 000001 00000001 41 000001", {"41"}},
        {"000001 41 00", {"4100"}},
        {"0001 4142", {}},
        {"", {}},
    };
    for (const auto& [stream, expected] : cases) {
        const Base::Bytes bytes = hex(stream);
        std::vector<std::string> units;
        for (const Base::ByteView unit : AnnexB::nalUnits(bytes)) {
            units.push_back(Base::toHex(unit));
        }
        EXPECT_EQ(units, expected) << stream;
    }
}

TEST(AnnexB, KeepsTheLastParameterSetOfEachTypeApartFromThePicture) {
    // The low five bits of the first byte give the H.264 type, so 67 is a sequence set and 68 a
    // picture set. The second 67 replaces the first, and the sequence set comes out ahead of the
    // picture set although it arrived later. What remains gets four-byte lengths in place of start
    // codes: 06ee becomes 00000002 06ee.
    const AccessUnit unit =
        AnnexB::accessUnit(hex("000001 68cc 000001 67aa 000001 06ee 000001 67bb 000001 650102"), VideoCodec::h264);
    EXPECT_EQ(unit.parameterSets, (std::vector{hex("67bb"), hex("68cc")}));
    EXPECT_EQ(unit.avcc, hex("00000002 06ee 00000003 650102"));
    EXPECT_TRUE(unit.hasParameterSets());
}

TEST(AnnexB, RecognisesRangeExtensionsOnlyInACompleteHEVCKeyframe) {
    // In HEVC the type is bits 1 to 6 of the first byte: 40, 42 and 44 are types 32, 33 and 34,
    // the video, sequence and picture sets. The fourth byte of the sequence set ends in the
    // profile number, where 4 means range extensions and 1 means Main. The third frame stops
    // before that byte, and the last one has no video set, so both must answer false.
    const auto isRangeExtensions = [](const std::string& frame) {
        return AnnexB::isRangeExtensions(AnnexB::accessUnit(hex(frame), VideoCodec::hevc));
    };
    EXPECT_TRUE(isRangeExtensions("000001 4001 000001 42010304 000001 4401"));
    EXPECT_FALSE(isRangeExtensions("000001 4001 000001 42010301 000001 4401"));
    EXPECT_FALSE(isRangeExtensions("000001 4001 000001 420103 000001 4401"));
    EXPECT_FALSE(isRangeExtensions("000001 42010304 000001 44010304"));
}

TEST(AnnexB, StopsConvertingAtALengthThatCannotBe) {
    // The tails are in turn nothing, half a length field, a zero length, a length of two with one
    // byte left, and a length near the 32-bit maximum that would overflow a careless end
    // calculation. In each case the unit already converted is kept, with the parameter set in
    // front of it.
    for (const std::string rest : {"", "0000", "00000000 43", "00000002 43", "ffffffff 43"}) {
        EXPECT_EQ(AnnexB::fromAVCC(hex("00000002 4142" + rest), std::vector<Base::Bytes>{hex("67")}),
                  hex("00000001 67 00000001 4142"));
    }
}

TEST(CaptureSize, FitsThePanelThePixelBudgetAndTheCodec) {
    // Each expected side is even. A panel with a zero side, or one as small as 20 x 10, does not
    // shrink the picture, and a huge panel does not enlarge it. A portrait panel of 1440 x 2560
    // still gives 2560 x 1440 for a landscape display. Where pixels are the limit, the result is
    // about 4.25 million: 2566 x 1658 is 4,254,428. H.264 also stops at 4096 wide, so 7680 x 1080
    // becomes 4096 x 576, while HEVC may go to 5500.
    const struct {
        CaptureSize display;
        std::uint32_t panelWidth, panelHeight;
        VideoCodec codec;
        CaptureSize expected;
    } cases[] = {
        {{3024, 1964}, 0, 0, VideoCodec::h264, {2560, 1662}},
        {{1365, 767}, 800, 0, VideoCodec::h264, {1364, 766}},
        {{5120, 2880}, 1440, 2560, VideoCodec::h264, {2560, 1440}},
        {{3456, 2234}, 2732, 2048, VideoCodec::hevc, {2566, 1658}},
        {{7680, 1080}, 7680, 2160, VideoCodec::h264, {4096, 576}},
        {{7680, 1080}, 7680, 2160, VideoCodec::hevc, {5500, 774}},
        {{1920, 1080}, 0xFFFFFFFF, 0xFFFFFFFF, VideoCodec::h264, {1920, 1080}},
        {{1920, 1080}, 20, 10, VideoCodec::h264, {1920, 1080}},
        {{0, 0}, 800, 600, VideoCodec::h264, {0, 0}},
    };
    for (const auto& [display, panelWidth, panelHeight, codec, expected] : cases) {
        const VideoRequest request{.panelWidth = panelWidth, .panelHeight = panelHeight};
        EXPECT_EQ(CaptureSize::forSession(display.width, display.height, request, codec, {}), expected)
            << display.width;
    }
    // The final argument brings the height down to 1000. The matching width is 1920 * 1000 / 1080
    // = 1777.8, and the even number below it is expected.
    EXPECT_EQ(CaptureSize::forSession(1920, 1080, {}, VideoCodec::h264, 1000), (CaptureSize{1776, 1000}));
}

TEST(EncoderRecovery, ForgetsRebuildsOnlyAfterEnoughCleanFrames) {
    using enum EncoderRecovery::Action;
    // The two runs differ by one clean frame, which pins the threshold at exactly 60.
    for (const auto& [cleanFrames, expected] : {std::pair{59, giveUp}, {60, rebuild}}) {
        EncoderRecovery recovery(3, 3, 60);
        EXPECT_EQ(recovery.failed(false), retry);
        // One encoded frame clears the run of failures, so it again takes three in a row to reach
        // a rebuild. Without that reset the second failure after it would already rebuild.
        recovery.encoded();
        EXPECT_EQ(recovery.failed(false), retry);
        EXPECT_EQ(recovery.failed(false), retry);
        EXPECT_EQ(recovery.failed(false), rebuild);
        // Passing true skips the retries. These two rebuilds bring the total to three, the
        // allowance, so the next failure gives up unless enough clean frames have wiped the count.
        EXPECT_EQ(recovery.failed(true), rebuild);
        EXPECT_EQ(recovery.failed(true), rebuild);
        for (int frame = 0; frame < cleanFrames; ++frame) {
            recovery.encoded();
        }
        EXPECT_EQ(recovery.failed(true), expected);
    }
}

TEST(IdleRefinement, DescribesAndSchedulesItsFrames) {
    const IdleRefinement leadingKeyframe{100ms, 4, 30, true};
    EXPECT_EQ(IdleRefinement::none().description(), "none");
    EXPECT_EQ(IdleRefinement::host().description(), "8 P after 250 ms");
    EXPECT_EQ(leadingKeyframe.description(), "IDR + 3 P after 100 ms");
    EXPECT_EQ((IdleRefinement{50ms, 1, {}, true}.description()), "IDR after 50 ms");
    EXPECT_EQ((IdleRefinement{500ms, 2, 28, false}.description()), "2 P after 500 ms, QP ≤ 28");

    // The argument is a frame rate. Delays are measured from the same starting point, not from the
    // previous frame: the fourth frame is due at 100 ms + 3/30 s = 0.2 s. Just the leading frame
    // is forced to be a keyframe.
    const auto frames = leadingKeyframe.frames(30);
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0], (IdleRefinement::Frame{100ms, true, 30}));
    EXPECT_FALSE(frames[3].forceKeyframe);
    EXPECT_DOUBLE_EQ(frames[3].delay.count(), 0.2);
}

TEST(FramePacer, HoldsAFastSourceToTheRate) {
    FramePacer pacer(60);
    int frames = 0;
    // The source offers its next frame 1 ms after the last was taken. That millisecond must not be
    // added to each interval: 17.67 ms a frame would give about 566 frames in ten seconds instead
    // of 600.
    for (Base::Instant now{}; now < Base::Instant(10s); now = pacer.schedule(now) + 1ms) {
        ++frames;
    }
    EXPECT_NEAR(frames, 600, 2);
}

TEST(FramePacer, ASourceAtTheRateIsNotDelayedForGoodByAFewExtraFrames) {
    FramePacer pacer(60);
    const Base::Instant start{};
    Base::Instant taken = start;
    // Three frames offered with no time between them push the schedule ahead of the source.
    for (int extra = 0; extra < 3; ++extra) {
        taken = pacer.schedule(taken);
    }
    for (int frame = 0; frame < 100; ++frame) {
        // The jitter makes the gaps alternate between about 14.7 and 18.7 ms. A pacer that
        // insisted on a full interval after each frame would delay the short gaps.
        const Base::Instant drawn = start + frame * pacer.interval() + (frame % 2 == 0 ? 5ms : 3ms);
        // A frame drawn before the previous one was taken is skipped, which lets the source catch
        // up with the schedule.
        if (drawn > taken) {
            taken = pacer.schedule(drawn);
        }
        // By now the backlog must be gone, so each frame is taken at the instant it is drawn.
        if (frame > 10) {
            ASSERT_EQ(taken, drawn) << frame;
        }
    }
}

TEST(DisplayModeMatch, RanksByAspectThenDensityThenCoverage) {
    using DisplayModeMatch::best;
    using DisplayModeMatch::Mode;
    // A mode lists its size in points and then in pixels. The first has another aspect than the
    // panel and loses despite being the widest. The other two have equal pixels, and the one with
    // two pixels to a point wins.
    const std::vector<Mode> mixed{{1440, 900, 2880, 1800}, {2048, 1536, 2048, 1536}, {1024, 768, 2048, 1536}};
    EXPECT_EQ(best(mixed, 2732, 2048), mixed[2]);

    const std::vector<Mode> wide{{1920, 1080, 3840, 2160}, {1920, 1080, 1920, 1080}, {1600, 900, 3200, 1800},
                                 {1280, 720, 2560, 1440},  {1024, 576, 2048, 1152},  {720, 1280, 1440, 2560}};
    // The choice is the smallest dense mode that covers the panel, here 2560 x 1440. The 2048 x
    // 1152 mode would cover it too but is not eligible, as the last check shows by offering it
    // alone. For 2560 x 1600 the 1440 rows are too few, so 3200 x 1800 is taken, and when nothing
    // covers the panel the largest wins. Turning the panel to portrait does not change the answer.
    EXPECT_EQ(best(wide, 1920, 1080), wide[3]);
    EXPECT_EQ(best(wide, 1080, 1920), wide[3]);
    EXPECT_EQ(best(wide, 2560, 1600), wide[2]);
    EXPECT_EQ(best(wide, 7680, 4320), wide[0]);
    EXPECT_EQ(best(wide, 0, 1080), std::nullopt);
    EXPECT_EQ(best(std::vector{wide[4]}, 1920, 1080), std::nullopt);
}

TEST(CaptureStops, GivesUpADisplayThatStopsThreeTimesWithinTheWindow) {
    const auto lastAnswer = [](std::vector<std::pair<std::uint32_t, Base::Duration>> stops) {
        CaptureStops count(3, 30s);
        bool answer = false;
        for (const auto& [display, time] : stops) {
            // Each stop overwrites the answer, so a case judges its last stop alone.
            answer = count.stopped(display, Base::Instant(time));
        }
        return answer;
    };
    EXPECT_FALSE(lastAnswer({{1, 0s}, {1, 10s}, {1, 30s}}));
    EXPECT_TRUE(lastAnswer({{1, 0s}, {1, 10s}, {1, 31s}}));
    // Stops are counted per display: the one of display 2 in between neither adds to the count of
    // display 1 nor resets it.
    EXPECT_TRUE(lastAnswer({{1, 0s}, {1, 10s}, {2, 15s}, {1, 20s}}));
}

TEST(CaptureStops, OffersTheFailedDisplayBackOnlyWhenNoOtherIsLeft) {
    const DisplayInfo first{.id = 1};
    const DisplayInfo second{.id = 2};
    // The second argument is the failed display. It is left out while another remains, and with no
    // other the flag decides whether it is offered again.
    EXPECT_EQ(CaptureStops::displays({first, second}, 1, true), std::vector{second});
    EXPECT_EQ(CaptureStops::displays({first}, 1, true), std::vector{first});
    EXPECT_TRUE(CaptureStops::displays({first}, 1, false).empty());
    EXPECT_EQ(CaptureStops::displays({first}, {}, false), std::vector{first});
}

TEST(ThumbnailPolicy, FitsTheDisplaysShape) {
    // The box is 320 x 200. A portrait display is bound by height, and 200 * 1080 / 1920 = 112.5
    // rounds up to 113. Small displays are enlarged, an extreme shape keeps at least one pixel,
    // and a zero side yields the whole box.
    const std::pair<Base::PixelSize, Base::PixelSize> cases[] = {
        {{1366, 768}, {320, 180}}, {{1080, 1920}, {113, 200}}, {{100, 50}, {320, 160}},
        {{1, 10000}, {1, 200}},    {{0, 1080}, {320, 200}},
    };
    for (const auto& [display, expected] : cases) {
        EXPECT_EQ(ThumbnailPolicy::size(display.width, display.height), expected) << display.width;
    }
}

TEST(ThumbnailPolicy, TakesTheFirstQualityThatFits) {
    std::vector<double> tried;
    const auto jpeg = ThumbnailPolicy::encode([&](double quality) -> std::optional<Base::Bytes> {
        tried.push_back(quality);
        // The first try yields no image, the second is one byte over the limit and the third is
        // exactly at it. This shows that a failed encoding moves on to the next quality just as an
        // oversized one does.
        return tried.size() == 1 ? std::nullopt : std::optional(Base::Bytes(tried.size() == 2 ? 40'961 : 40'960));
    });
    EXPECT_EQ(jpeg.value().size(), 40'960);
    EXPECT_EQ(tried, (std::vector{0.7, 0.6, 0.5}));
    EXPECT_FALSE(ThumbnailPolicy::encode([](double) { return Base::Bytes(50'000); }));
}

TEST(ThumbnailPolicy, StripsMetadataAndRefusesWhatItCannotWalk) {
    // Segments ffe1 to ffef and the comment fffe are removed, while ffe0 and the tables stay. From
    // ffda on, the bytes are copied untouched, so the ffe10002 behind it survives.
    EXPECT_EQ(ThumbnailPolicy::strippingMetadata(
                  hex("ffd8 ffe00003aa ffe10003bb ffef0002 fffe0003cc ffdb0003dd ffda0002 ffe10002 ffd9")),
              hex("ffd8 ffe00003aa ffdb0003dd ffda0002 ffe10002 ffd9"));
    // In order: nothing at all, no opening marker, a length too small to include its own two
    // bytes, a length past the end, a segment without ff, and an end before any scan.
    for (const char* broken :
         {"", "ffd9 ffda0002", "ffd8 ffda0001", "ffd8 ffda0003", "ffd8 00da0002", "ffd8 ffe00002"}) {
        EXPECT_FALSE(ThumbnailPolicy::strippingMetadata(hex(broken))) << broken;
    }
}

} // namespace
} // namespace WimbraKit

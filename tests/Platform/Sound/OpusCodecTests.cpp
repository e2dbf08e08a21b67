#include "Platform/Linux/Sound/OpusCodec.h"
#include "support/TestSoundServer.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

using Testing::tone;
using Testing::toneLevel;

TEST(OpusCodec, KeepsTheChannelsApartAtItsBitRateAndConcealsOneFrame) {
    OpusCodec codec;
    const auto encoder = codec.makeEncoder(96'000);
    const auto decoder = codec.makeDecoder();
    std::size_t bytes = 0;
    PlanarSamples sound;
    for (std::size_t frame = 0; frame < 250; ++frame) {
        const auto packet = encoder->encode({tone(500, 960)[0], tone(3000, 960)[0]});
        bytes += packet.size();
        sound = decoder->decode(packet);
    }
    EXPECT_NEAR(static_cast<double>(bytes) * 8 / 5, 96'000, 5000);
    EXPECT_NEAR(toneLevel(sound[0], 500), 0.5, 0.03);
    EXPECT_NEAR(toneLevel(sound[1], 3000), 0.5, 0.03);
    EXPECT_LT(toneLevel(sound[0], 3000) + toneLevel(sound[1], 500), 0.02);

    sound = decoder->decode({});
    EXPECT_EQ(sound[0].size(), 960U);
    EXPECT_GT(toneLevel(sound[0], 500), 0.2);
}

TEST(OpusCodec, RefusesMalformedAndOverlongPackets) {
    const auto decoder = OpusCodec().makeDecoder();
    const Base::Bytes withoutFrameCount{0xFF};
    const Base::Bytes threeFrames{0xFF, 0x03};
    EXPECT_THROW((void)decoder->decode(withoutFrameCount), std::runtime_error);
    EXPECT_THROW((void)decoder->decode(threeFrames), std::runtime_error);
}

} // namespace
} // namespace Platform

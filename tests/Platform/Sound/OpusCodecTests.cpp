#include "Base/Function.h"
#include "Platform/Linux/Sound/OpusCodec.h"
#include "support/TestSoundServer.h"

#include <gtest/gtest.h>
#include <opus.h>

#include <array>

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

// The sound of a still screen: a tone, a long silence, and the tone again.
PlanarSamples stillScreenSound(std::size_t frame) {
    const bool isQuiet = frame >= 50 && frame < 250;
    return isQuiet ? PlanarSamples(2, std::vector<float>(960, 0.0F)) : tone(500, 960, frame * 960);
}

// Its packets, with one lost in the silence.
std::vector<Base::Bytes> stillScreenPackets() {
    const auto encoder = OpusCodec().makeEncoder(96'000);
    std::vector<Base::Bytes> packets;
    for (std::size_t frame = 0; frame < 300; ++frame) {
        packets.push_back(Base::toBytes(encoder->encode(stillScreenSound(frame))));
    }
    packets[150].clear();
    return packets;
}

TEST(OpusCodec, SendsSilenceAsItsEncoderWouldAndTakesUpTheSoundAfterIt) {
    const auto packets = stillScreenPackets();
    int status = OPUS_OK;
    const Base::CHandle<OpusEncoder, opus_encoder_destroy> reference(
        opus_encoder_create(48'000, 2, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &status));
    ASSERT_EQ(opus_encoder_ctl(reference.get(), OPUS_SET_BITRATE(96'000)), OPUS_OK);
    for (std::size_t frame = 0; frame < 250; ++frame) {
        const auto sound = stillScreenSound(frame);
        std::array<float, 1920> interleaved{};
        for (std::size_t sample = 0; sample < 960; ++sample) {
            interleaved[2 * sample] = sound[0][sample];
            interleaved[2 * sample + 1] = sound[1][sample];
        }
        std::array<std::uint8_t, 1276> packet{};
        const int size = opus_encode_float(reference.get(), interleaved.data(), 960, packet.data(), 1276);
        if (frame != 150) {
            ASSERT_EQ(packets[frame], Base::Bytes(packet.begin(), packet.begin() + size)) << "frame " << frame;
        }
    }

    const auto decoder = OpusCodec().makeDecoder();
    for (std::size_t frame = 0; frame < 260; ++frame) {
        const auto& sound = decoder->decode(packets[frame]);
        if (frame >= 255) {
            EXPECT_NEAR(toneLevel(sound[0], 500), 0.5, 0.03) << "frame " << frame;
        }
    }
}

TEST(OpusCodec, DecodesRepeatedSilenceExactlyAsItsDecoderWould) {
    const auto packets = stillScreenPackets();
    const auto decoder = OpusCodec().makeDecoder();
    int status = OPUS_OK;
    const Base::CHandle<OpusDecoder, opus_decoder_destroy> reference(opus_decoder_create(48'000, 2, &status));
    std::array<float, 3840> expected{};
    for (std::size_t frame = 0; frame < packets.size(); ++frame) {
        const Base::ByteView packet = packets[frame];
        const int room = packet.empty() ? 960 : 1920;
        const int length = opus_decode_float(reference.get(), packet.data(), static_cast<opus_int32>(packet.size()),
                                             expected.data(), room, 0);
        const auto& sound = decoder->decode(packet);
        ASSERT_EQ(sound[0].size(), static_cast<std::size_t>(length));
        for (std::size_t sample = 0; sample < sound[0].size(); ++sample) {
            ASSERT_EQ(sound[0][sample], expected[2 * sample]) << "frame " << frame << ", sample " << sample;
            ASSERT_EQ(sound[1][sample], expected[2 * sample + 1]) << "frame " << frame << ", sample " << sample;
        }
    }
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

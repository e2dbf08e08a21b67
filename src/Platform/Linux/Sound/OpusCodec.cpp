#include "Platform/Linux/Sound/OpusCodec.h"

#include "Base/Function.h"
#include "Platform/Linux/Sound/Interleaving.h"

#include <opus.h>

#include <array>
#include <stdexcept>

namespace Platform {
namespace {

constexpr int samplesPerPacket = 960;
constexpr int mostSamplesPerPacket = 2 * samplesPerPacket;
constexpr int largestPacketBytes = 1276;

int checked(int result) {
    if (result < 0) {
        throw std::runtime_error(opus_strerror(result));
    }
    return result;
}

class Encoder final : public SoundEncoder {
public:
    explicit Encoder(int bitRate) {
        // At music's bit rates the speech layer goes unused, and leaving it out saves 4 ms of look-ahead.
        int status = OPUS_OK;
        state_.reset(
            opus_encoder_create(soundSampleRate, soundChannels, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &status));
        checked(status);
        checked(opus_encoder_ctl(state_.get(), OPUS_SET_BITRATE(bitRate)));
    }

    Base::ByteView encode(const PlanarSamples& frame) override {
        interleave(frame, interleaved_);
        const auto length = static_cast<int>(frame.front().size());
        const int size =
            checked(opus_encode_float(state_.get(), interleaved_.data(), length, packet_.data(), largestPacketBytes));
        return {packet_.data(), static_cast<std::size_t>(size)};
    }

private:
    Base::CHandle<OpusEncoder, opus_encoder_destroy> state_;
    std::vector<float> interleaved_;
    std::array<std::uint8_t, largestPacketBytes> packet_{};
};

class Decoder final : public SoundDecoder {
public:
    Decoder() {
        int status = OPUS_OK;
        state_.reset(opus_decoder_create(soundSampleRate, soundChannels, &status));
        checked(status);
    }

    const PlanarSamples& decode(Base::ByteView packet) override {
        // Concealment fills all the room that it is offered.
        const int room = packet.empty() ? samplesPerPacket : mostSamplesPerPacket;
        const auto size = static_cast<opus_int32>(packet.size());
        const int length = checked(opus_decode_float(state_.get(), packet.data(), size, interleaved_.data(), room, 0));
        deinterleave(std::span(interleaved_).first(static_cast<std::size_t>(length) * soundChannels), sound_);
        return sound_;
    }

private:
    Base::CHandle<OpusDecoder, opus_decoder_destroy> state_;
    std::array<float, std::size_t{mostSamplesPerPacket} * soundChannels> interleaved_{};
    PlanarSamples sound_;
};

} // namespace

std::unique_ptr<SoundEncoder> OpusCodec::makeEncoder(int bitRate) {
    return std::make_unique<Encoder>(bitRate);
}

std::unique_ptr<SoundDecoder> OpusCodec::makeDecoder() {
    return std::make_unique<Decoder>();
}

} // namespace Platform

#include "Platform/Linux/Sound/OpusCodec.h"

#include "Base/Function.h"
#include "Platform/Linux/Sound/Interleaving.h"

#include <opus.h>

#include <algorithm>
#include <array>
#include <cstring>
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

bool isDigitalSilence(const PlanarSamples& frame) {
    return std::ranges::all_of(frame, [](const auto& channel) {
        return std::ranges::all_of(channel, [](float sample) { return sample == 0.0F; });
    });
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
        // A still screen sends silence 50 times a second. Once two silent frames in a row have given the same packet,
        // what the decoder follows of the encoder's state has come to rest, and every further one gives that packet
        // again: only the encoder's own analysis would move on, and that adapts afresh once sound comes.
        const bool isSilent = isDigitalSilence(frame);
        if (isSilent && silentRepeats_ >= 2) {
            return silent_;
        }
        interleave(frame, interleaved_);
        const auto length = static_cast<int>(frame.front().size());
        const int size =
            checked(opus_encode_float(state_.get(), interleaved_.data(), length, packet_.data(), largestPacketBytes));
        const Base::ByteView encoded(packet_.data(), static_cast<std::size_t>(size));
        if (!isSilent) {
            silentRepeats_ = 0;
            silent_.clear();
            return encoded;
        }
        silentRepeats_ = std::ranges::equal(encoded, silent_) ? silentRepeats_ + 1 : 1;
        silent_.assign(encoded.begin(), encoded.end());
        return encoded;
    }

private:
    Base::CHandle<OpusEncoder, opus_encoder_destroy> state_;
    std::vector<float> interleaved_;
    std::array<std::uint8_t, largestPacketBytes> packet_{};
    // The packet of the last silent frame, and how many silent frames in a row have given it.
    Base::Bytes silent_;
    int silentRepeats_ = 0;
};

class Decoder final : public SoundDecoder {
public:
    Decoder() : snapshot_(static_cast<std::size_t>(opus_decoder_get_size(soundChannels))) {
        int status = OPUS_OK;
        state_.reset(opus_decoder_create(soundSampleRate, soundChannels, &status));
        checked(status);
    }

    const PlanarSamples& decode(Base::ByteView packet) override {
        // Silence at rest comes as the same packet again and again. Once one has left the decoder's state as it was,
        // each gives the same sound as the last, which is kept instead of decoded again.
        const bool isRepeat = !packet.empty() && std::ranges::equal(packet, last_);
        if (isRepeat && isAtRest_) {
            return sound_;
        }
        isAtRest_ = false;
        if (isRepeat) {
            std::memcpy(snapshot_.data(), state_.get(), snapshot_.size());
        }
        // Concealment fills all the room that it is offered.
        const int room = packet.empty() ? samplesPerPacket : mostSamplesPerPacket;
        const auto size = static_cast<opus_int32>(packet.size());
        const int length = checked(opus_decode_float(state_.get(), packet.data(), size, interleaved_.data(), room, 0));
        deinterleave(std::span(interleaved_).first(static_cast<std::size_t>(length) * soundChannels), sound_);
        isAtRest_ = isRepeat && std::memcmp(snapshot_.data(), state_.get(), snapshot_.size()) == 0;
        last_.assign(packet.begin(), packet.end());
        return sound_;
    }

private:
    Base::CHandle<OpusDecoder, opus_decoder_destroy> state_;
    std::array<float, std::size_t{mostSamplesPerPacket} * soundChannels> interleaved_{};
    PlanarSamples sound_;
    // The last packet, and the decoder's state before it was decoded, if it repeated the one before.
    Base::Bytes last_;
    std::vector<std::uint8_t> snapshot_;
    bool isAtRest_ = false;
};

} // namespace

std::unique_ptr<SoundEncoder> OpusCodec::makeEncoder(int bitRate) {
    return std::make_unique<Encoder>(bitRate);
}

std::unique_ptr<SoundDecoder> OpusCodec::makeDecoder() {
    return std::make_unique<Decoder>();
}

} // namespace Platform

#pragma once

#include "Platform/SoundCodec.h"
#include "support/FakeSoundCapture.h"

#include <cmath>
#include <stdexcept>

namespace Testing {

/// A codec that can be read by eye: a packet is one byte, the level of its frame in hundredths. Any longer packet fails
/// to decode, a negative level fails to encode, and a lost packet repeats the last level.
class FakeSoundCodec final : public Platform::SoundCodec {
public:
    bool available = true;

    [[nodiscard]] std::unique_ptr<Platform::SoundEncoder> makeEncoder(int) override {
        require(available);
        return std::make_unique<Encoder>();
    }

    [[nodiscard]] std::unique_ptr<Platform::SoundDecoder> makeDecoder() override {
        require(available);
        return std::make_unique<Decoder>();
    }

private:
    static void require(bool condition) {
        if (!condition) {
            throw std::runtime_error("refused by the fake codec");
        }
    }

    class Encoder final : public Platform::SoundEncoder {
        Base::ByteView encode(const Platform::PlanarSamples& frame) override {
            require(frame[0][0] >= 0);
            level_ = static_cast<std::uint8_t>(std::lround(frame[0][0] * 100));
            return {&level_, 1};
        }

        std::uint8_t level_ = 0;
    };

    class Decoder final : public Platform::SoundDecoder {
        const Platform::PlanarSamples& decode(Base::ByteView packet) override {
            require(packet.size() <= 1);
            if (!packet.empty()) {
                sound_ = constantSound(static_cast<float>(packet[0]) / 100);
            }
            return sound_;
        }

        Platform::PlanarSamples sound_ = constantSound(0);
    };
};

} // namespace Testing

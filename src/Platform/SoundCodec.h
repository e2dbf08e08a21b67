#pragma once

#include "Base/Bytes.h"
#include "Platform/Sound.h"

#include <memory>

namespace Platform {

/// Turns 20 ms frames into the packets of one Opus stream. One thread at a time.
class SoundEncoder {
public:
    virtual ~SoundEncoder() = default;

    /// The frame's packet, valid until the next call. Throws `std::runtime_error`.
    [[nodiscard]] virtual Base::ByteView encode(const PlanarSamples& frame) = 0;
};

/// Turns the packets of one Opus stream back into sound. One thread at a time.
class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;

    /// The packet's sound, at most 40 ms and valid until the next call. An empty packet stands for a lost one and gives
    /// 20 ms that continue the sound. Throws `std::runtime_error` for a packet that does not decode.
    [[nodiscard]] virtual const PlanarSamples& decode(Base::ByteView packet) = 0;
};

/// Makes Opus encoders and decoders, or throws `std::runtime_error`. Any thread.
class SoundCodec {
public:
    virtual ~SoundCodec() = default;

    [[nodiscard]] virtual std::unique_ptr<SoundEncoder> makeEncoder(int bitRate) = 0;
    [[nodiscard]] virtual std::unique_ptr<SoundDecoder> makeDecoder() = 0;
};

} // namespace Platform

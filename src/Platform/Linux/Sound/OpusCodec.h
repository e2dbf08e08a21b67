#pragma once

#include "Platform/SoundCodec.h"

namespace Platform {

/// Opus through libopus. It has no state, and its encoders and decoders may outlive it.
class OpusCodec final : public SoundCodec {
public:
    [[nodiscard]] std::unique_ptr<SoundEncoder> makeEncoder(int bitRate) override;
    [[nodiscard]] std::unique_ptr<SoundDecoder> makeDecoder() override;
};

} // namespace Platform

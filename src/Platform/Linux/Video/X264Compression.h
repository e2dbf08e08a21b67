#pragma once

#include "Platform/VideoCompression.h"

namespace Platform {

/// H.264 by x264, on the processor. It has no HEVC.
class X264Compression final : public VideoCompression {
public:
    [[nodiscard]] std::unique_ptr<VideoCompressor> makeCompressor(const CompressionSettings& settings) override;
};

} // namespace Platform

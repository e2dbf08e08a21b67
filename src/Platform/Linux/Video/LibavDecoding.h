#pragma once

#include "Platform/VideoDecoding.h"

namespace Platform {

/// H.264 and HEVC by libavcodec, on the processor.
class LibavDecoding final : public VideoDecoding {
public:
    [[nodiscard]] bool decodes(VideoStandard standard) const override;
    [[nodiscard]] bool decodesChroma444() const override;
    [[nodiscard]] std::unique_ptr<VideoDecoder> makeDecoder(VideoStandard standard) override;
};

} // namespace Platform

#pragma once

#include "Base/Bytes.h"
#include "Platform/Picture.h"
#include "Platform/VideoStandard.h"

#include <memory>

namespace Platform {

/// Decodes one stream without delay. Used from one thread at a time.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;

    /// Takes one access unit in start-code form, which may be any bytes at all. Throws `std::runtime_error` when it
    /// cannot be decoded; the decoder is then of no further use.
    virtual void decode(Base::ByteView accessUnit) = 0;

    /// Makes `picture`, which is new or was drawn by this decoder, show the last frame decoded. Answers the rows in
    /// which that differs from the frame drawn before; when there are none, `picture` is left as it is.
    virtual RowRange draw(Picture& picture) = 0;
};

/// Makes decoders. Thread-safe.
class VideoDecoding {
public:
    virtual ~VideoDecoding() = default;

    [[nodiscard]] virtual bool decodes(VideoStandard standard) const = 0;

    /// Whether HEVC is decoded in 4:4:4 too. The answer never changes.
    [[nodiscard]] virtual bool decodesChroma444() const = 0;

    /// Throws `std::runtime_error` when there is no decoder.
    [[nodiscard]] virtual std::unique_ptr<VideoDecoder> makeDecoder(VideoStandard standard) = 0;
};

} // namespace Platform

#pragma once

#include "Base/Files.h"
#include "Base/Geometry.h"

namespace Platform {

/// An opaque still picture in sRGB.
struct Bitmap {
    Base::PixelSize size;
    /// 0xFFRRGGBB, row after row without padding.
    std::vector<std::uint32_t> pixels;

    bool operator==(const Bitmap&) const = default;
};

/// Reads, scales and writes still pictures. Any thread may use it; whatever fails gives nothing.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    /// For a peer's bytes: JPEG only, and a picture with a side above `longestSide` is refused before it is decoded.
    [[nodiscard]] virtual std::optional<Bitmap> decodeJPEG(Base::ByteView jpeg, int longestSide) const = 0;

    /// For the user's own files: any format that the system knows, turned upright and reduced to fit `longestSide`.
    [[nodiscard]] virtual std::optional<Bitmap> read(const Base::Path& file, int longestSide) const = 0;

    /// Scales smoothly until `size` is covered, and crops around the centre.
    [[nodiscard]] virtual std::optional<Bitmap> scaleToFill(const Bitmap& bitmap, Base::PixelSize size) const = 0;

    /// `quality` runs from 0 to 1.
    [[nodiscard]] virtual std::optional<Base::Bytes> encodeJPEG(const Bitmap& bitmap, double quality) const = 0;
};

} // namespace Platform

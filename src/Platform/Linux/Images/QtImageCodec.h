#pragma once

#include "Platform/ImageCodec.h"

namespace Platform {

/// Still pictures through Qt's image formats. It needs no application object and no display.
class QtImageCodec final : public ImageCodec {
public:
    [[nodiscard]] std::optional<Bitmap> decodeJPEG(Base::ByteView jpeg, int longestSide) const override;
    [[nodiscard]] std::optional<Bitmap> read(const Base::Path& file, int longestSide) const override;
    [[nodiscard]] std::optional<Bitmap> scaleToFill(const Bitmap& bitmap, Base::PixelSize size) const override;
    [[nodiscard]] std::optional<Base::Bytes> encodeJPEG(const Bitmap& bitmap, double quality) const override;
};

} // namespace Platform

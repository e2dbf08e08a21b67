#pragma once

#include "Base/Bytes.h"
#include "Base/Geometry.h"

#include <array>
#include <functional>

/// The rules that keep wallpaper thumbnails small and free of metadata.
namespace WimbraKit::ThumbnailPolicy {

constexpr int maxWidth = 320;
constexpr int maxHeight = 200;
constexpr std::array qualities{0.7, 0.6, 0.5, 0.4, 0.3};

/// The display's shape, fitted into the largest thumbnail.
[[nodiscard]] Base::PixelSize size(int displayWidth, int displayHeight);

/// The JPEG of the best quality that fits a wallpaper message.
[[nodiscard]] std::optional<Base::Bytes>
encode(const std::function<std::optional<Base::Bytes>(double quality)>& render);

/// Without comments and without the application segments after APP0. Nothing for what is not a well-formed JPEG.
[[nodiscard]] std::optional<Base::Bytes> strippingMetadata(Base::ByteView jpeg);

} // namespace WimbraKit::ThumbnailPolicy

/*
 * Works out the size of a thumbnail, tries falling qualities until its JPEG is small enough, and
 * copies a JPEG segment by segment without its metadata. The three functions share no state; the
 * caller combines them.
 */
#include "WimbraKit/Media/ThumbnailPolicy.h"

#include "Base/Numbers.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

#include <algorithm>

namespace WimbraKit::ThumbnailPolicy {
namespace {

constexpr std::uint8_t markerPrefix = 0xFF;
constexpr std::uint8_t startOfImage = 0xD8;
constexpr std::uint8_t startOfScan = 0xDA;
constexpr std::size_t markerSize = 2;
constexpr std::size_t lengthSize = 2;

bool isMetadata(std::uint8_t marker) {
    constexpr std::uint8_t app1 = 0xE1;
    constexpr std::uint8_t app15 = 0xEF;
    constexpr std::uint8_t comment = 0xFE;
    return (marker >= app1 && marker <= app15) || marker == comment;
}

} // namespace

Base::PixelSize size(int displayWidth, int displayHeight) {
    if (displayWidth <= 0 || displayHeight <= 0) {
        return {maxWidth, maxHeight};
    }
    // The tighter side decides: 1920x1080 gives min(0.185, 0.167), and so 320x180. The lower clamp
    // matters for extreme shapes, where 10000x10 would round to a height of 0.
    const double scale = std::min(double{maxHeight} / displayHeight, double{maxWidth} / displayWidth);
    return {std::clamp(Base::rounded(displayWidth * scale), 1, maxWidth),
            std::clamp(Base::rounded(displayHeight * scale), 1, maxHeight)};
}

std::optional<Base::Bytes> encode(const std::function<std::optional<Base::Bytes>(double quality)>& render) {
    // The qualities fall, so the first that fits is the best. A failed rendering just moves on to
    // the next one.
    for (const double quality : qualities) {
        if (auto jpeg = render(quality); jpeg && jpeg->size() <= WimbraProtocol::maxWallpaperLength) {
            return jpeg;
        }
    }
    return std::nullopt;
}

std::optional<Base::Bytes> strippingMetadata(Base::ByteView jpeg) {
    if (jpeg.size() < markerSize || jpeg[0] != markerPrefix || jpeg[1] != startOfImage) {
        return std::nullopt;
    }
    Base::Bytes stripped{markerPrefix, startOfImage};
    Base::ByteView rest = jpeg.subspan(markerSize);
    while (rest.size() >= markerSize + lengthSize && rest[0] == markerPrefix) {
        const std::uint8_t marker = rest[1];
        // The length is big-endian and counts its own two bytes but not the marker: 00 10 means
        // 16, for a segment of 18 bytes in all. Less than 2 is therefore malformed.
        const auto length = static_cast<std::size_t>(rest[2] << 8 | rest[3]);
        if (length < lengthSize || markerSize + length > rest.size()) {
            break;
        }
        if (marker == startOfScan) {
            // Compressed image data follows the scan header and is not divided into segments with
            // lengths, so the rest is copied as it is.
            Base::append(stripped, rest);
            return stripped;
        }
        if (!isMetadata(marker)) {
            Base::append(stripped, rest.first(markerSize + length));
        }
        rest = rest.subspan(markerSize + length);
    }
    // Reached when the segments end or break off before any scan; the partial copy is dropped.
    return std::nullopt;
}

} // namespace WimbraKit::ThumbnailPolicy

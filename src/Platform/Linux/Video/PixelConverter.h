#pragma once

#include "Platform/VideoImage.h"

#include <cstdint>
#include <vector>

namespace Platform {

/// Turns a screen's pixels into a `VideoImage`, scaling them down where the image is smaller. It redoes only the rows
/// it is told have changed, which is why it is not left to libswscale (which also takes four times as long).
///
/// Owned by one capture and used on its thread.
class PixelConverter {
public:
    PixelConverter(int sourceWidth, int sourceHeight, int width, int height);

    /// `source` is the whole screen as 0xXXRRGGBB words without padding; its rows from `top` up to `bottom` changed.
    void convert(const std::uint32_t* source, int top, int bottom);

    [[nodiscard]] const VideoImage& image() const { return image_; }

private:
    /// Each scaled pixel lies between the source pixels `first` and `first + 1`, `weight`/256 of the way.
    struct Taps {
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> weight;
    };

    static Taps taps(int sourceLength, int length);
    const std::uint32_t* sourceRow(const std::uint32_t* source, int y);

    int sourceWidth_;
    VideoImage image_;
    bool isScaling_;
    Taps columnTaps_;
    Taps rowTaps_;
    std::vector<std::uint32_t> blendedRow_;
    std::vector<std::uint32_t> scaledRows_;
};

} // namespace Platform

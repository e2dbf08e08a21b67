#pragma once

#include "Platform/Linux/Video/ForkJoin.h"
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

    /// Room for the rows that one part scales.
    struct Scratch {
        std::vector<std::uint32_t> blendedRow;
        std::vector<std::uint32_t> scaledRows;
    };

    static Taps taps(int sourceLength, int length);
    [[nodiscard]] bool reads(int y, int top, int bottom) const;
    void convertRows(const std::uint32_t* source, int top, int bottom, int firstRow, int endRow, Scratch& scratch);
    const std::uint32_t* sourceRow(const std::uint32_t* source, int y, Scratch& scratch);

    int sourceWidth_;
    VideoImage image_;
    bool isScaling_;
    Taps columnTaps_;
    Taps rowTaps_;
    /// A whole screen takes several times as long as the memory allows for one core.
    ForkJoin parts_;
    std::vector<Scratch> scratch_;
};

} // namespace Platform

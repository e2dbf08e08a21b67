#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

/// A picture on its way from the screen to the encoder: 8-bit 4:2:0, BT.709, limited range, as a luma plane and
/// a plane of interleaved Cb and Cr. It owns its pixels and starts black.
///
/// Both planes are padded to whole blocks, so code that works block by block needs no special case at the edges.
class VideoImage {
public:
    static constexpr int blockSize = 16;

    /// Both sides are even and positive.
    VideoImage(int width, int height);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] int blockColumns() const { return (width_ + blockSize - 1) / blockSize; }
    [[nodiscard]] int blockRows() const { return (height_ + blockSize - 1) / blockSize; }
    /// Bytes from one row to the next, in either plane.
    [[nodiscard]] std::ptrdiff_t stride() const { return std::ptrdiff_t{blockColumns()} * blockSize; }

    [[nodiscard]] std::uint8_t* luma(int row) { return luma_.data() + row * stride(); }
    [[nodiscard]] const std::uint8_t* luma(int row) const { return luma_.data() + row * stride(); }
    /// The chroma that belongs to the luma row `row`.
    [[nodiscard]] std::uint8_t* chroma(int row) { return chroma_.data() + row / 2 * stride(); }
    [[nodiscard]] const std::uint8_t* chroma(int row) const { return chroma_.data() + row / 2 * stride(); }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> luma_;
    std::vector<std::uint8_t> chroma_;
};

} // namespace Platform

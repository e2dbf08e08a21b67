/*
 * Converts changed rows of 32-bit pixels into luma and chroma at half resolution both ways,
 * bilinearly scaled where the sizes differ. The constructor prepares the sample positions once,
 * and `convert` finds the span of image rows that read changed source rows and shares it out. Each
 * part fetches rows through `sourceRow`, either straight from the source or blended into its own
 * scratch. Work goes in pairs of rows throughout, since two rows of luma share one of chroma, so
 * the image needs even sides.
 */
#include "Platform/Linux/Video/PixelConverter.h"

#include "Platform/Linux/Video/Vectorized.h"

#include <algorithm>

namespace Platform {
namespace {

constexpr int red(std::uint32_t pixel) {
    return static_cast<int>(pixel >> 16 & 0xFF);
}

constexpr int green(std::uint32_t pixel) {
    return static_cast<int>(pixel >> 8 & 0xFF);
}

constexpr int blue(std::uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

/// BT.709 in limited range; the weights are in 1/32768.
[[gnu::always_inline]] inline void convertLuma(const std::uint32_t* __restrict pixels, std::uint8_t* __restrict luma,
                                               int width) {
    // The 16 lifts black to the bottom of the range, and the half unit of 1 << 14 makes the shift
    // round to nearest. White sums to 28142 * 255, which is 219 after the shift, and so comes out
    // as 235.
    constexpr int offset = (16 << 15) + (1 << 14);
    for (int x = 0; x < width; ++x) {
        const int sum = 5983 * red(pixels[x]) + 20127 * green(pixels[x]) + 2032 * blue(pixels[x]);
        luma[x] = static_cast<std::uint8_t>((sum + offset) >> 15);
    }
}

/// One Cb and Cr for each square of four pixels. Each row of weights adds up to zero, so greys stay grey.
[[gnu::always_inline]] inline void convertChroma(const std::uint32_t* __restrict upper,
                                                 const std::uint32_t* __restrict lower, std::uint8_t* __restrict chroma,
                                                 int width) {
    // The shift is 17 rather than 15 because r, g and b are sums of four pixels, not averages. The
    // 128 also keeps the sum positive: pure blue gives a Cb of 240, pure yellow 16.
    constexpr int offset = (128 << 17) + (1 << 16);
    for (int x = 0; x < width; x += 2) {
        // Four bytes add up to at most 1020, so the blue sum stays below bit 16 and cannot carry
        // into red.
        const std::uint32_t redAndBlue =
            (upper[x] & 0xFF00FF) + (upper[x + 1] & 0xFF00FF) + (lower[x] & 0xFF00FF) + (lower[x + 1] & 0xFF00FF);
        const int r = static_cast<int>(redAndBlue >> 16);
        const int b = static_cast<int>(redAndBlue & 0xFFFF);
        const int g = green(upper[x]) + green(upper[x + 1]) + green(lower[x]) + green(lower[x + 1]);
        chroma[x] = static_cast<std::uint8_t>((-3298 * r - 11094 * g + 14392 * b + offset) >> 17);
        chroma[x + 1] = static_cast<std::uint8_t>((14392 * r - 13073 * g - 1319 * b + offset) >> 17);
    }
}

/// Red and blue lie far enough apart in a word to share one multiplication.
constexpr std::uint32_t blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight) {
    // Weights run from 0 to 256, so each product stays within 16 bits and blue cannot spill into
    // red. The added halves round to nearest: 0 and 255 at weight 128 give 32640 + 128, which is
    // 128 after the shift. The top byte of the result is zero.
    const std::uint32_t redAndBlue = (first & 0xFF00FF) * (256 - weight) + (second & 0xFF00FF) * weight + 0x800080;
    const std::uint32_t greenOnly = (first & 0xFF00) * (256 - weight) + (second & 0xFF00) * weight + 0x8000;
    return (redAndBlue >> 8 & 0xFF00FF) | (greenOnly >> 8 & 0xFF00);
}

[[gnu::always_inline]] inline void blendRows(const std::uint32_t* __restrict upper,
                                             const std::uint32_t* __restrict lower, std::uint32_t weight,
                                             std::uint32_t* __restrict blended, int width) {
    for (int x = 0; x < width; ++x) {
        blended[x] = blend(upper[x], lower[x], weight);
    }
}

[[gnu::always_inline]] inline void blendColumns(const std::uint32_t* __restrict pixels,
                                                const std::uint32_t* __restrict columns,
                                                const std::uint32_t* __restrict weights,
                                                std::uint32_t* __restrict blended, int width) {
    for (int x = 0; x < width; ++x) {
        // Reads one pixel past `columns[x]`, which stays inside the row because `taps` stops at
        // the last pixel but one.
        blended[x] = blend(pixels[columns[x]], pixels[columns[x] + 1], weights[x]);
    }
}

/// Fewer rows are not worth waking another thread for.
constexpr int rowsWorthSplitting = 64;

constexpr int mostParts = 4;

} // namespace

// The image's size decides about scaling: a source 1921 wide with an image 1920 wide is copied
// unscaled, without its last column. `scratch_` takes its length from `parts_`, so `parts_` has to
// be declared before it.
PixelConverter::PixelConverter(int sourceWidth, int sourceHeight, int width, int height)
    : sourceWidth_(sourceWidth),
      image_(width, height),
      // A screen with an odd side loses its last line rather than its sharpness.
      isScaling_(width != (sourceWidth & ~1) || height != (sourceHeight & ~1)),
      parts_(mostParts),
      scratch_(static_cast<std::size_t>(parts_.parts())) {
    // Without scaling the taps and scratch rows stay empty, and `reads` and `sourceRow` must not
    // touch them.
    if (isScaling_) {
        columnTaps_ = taps(sourceWidth, width);
        rowTaps_ = taps(sourceHeight, height);
        for (Scratch& scratch : scratch_) {
            scratch.blendedRow.resize(static_cast<std::size_t>(sourceWidth));
            scratch.scaledRows.resize(2 * static_cast<std::size_t>(width));
        }
    }
}

PixelConverter::Taps PixelConverter::taps(int sourceLength, int length) {
    Taps result;
    for (int index = 0; index < length; ++index) {
        // Lines up pixel centres, not edges. From 1920 to 1280, pixel 0 falls on 0.25, which is
        // `first` 0 and `weight` 64; pixel 1 falls on 1.75, which is 1 and 192.
        const double centre = std::clamp((index + 0.5) * sourceLength / length - 0.5, 0.0, sourceLength - 1.0);
        // Keeps `first + 1` inside the source. A centre on the very last pixel becomes the one
        // before it with a weight of 256, so the last pixel counts in full.
        const int first = std::min(static_cast<int>(centre), sourceLength - 2);
        result.first.push_back(static_cast<std::uint32_t>(first));
        result.weight.push_back(static_cast<std::uint32_t>((centre - first) * 256));
    }
    return result;
}

void PixelConverter::convert(const std::uint32_t* source, int top, int bottom) {
    int firstRow = image_.height();
    int endRow = 0;
    for (int y = 0; y < image_.height(); y += 2) {
        if (reads(y, top, bottom)) {
            firstRow = std::min(firstRow, y);
            endRow = y + 2;
        }
    }
    // Every part gets a `Scratch` of its own, because `sourceRow` overwrites it for each row.
    parts_.share(firstRow, endRow, 2, rowsWorthSplitting, [&](int part, int first, int end) {
        convertRows(source, top, bottom, first, end, scratch_[static_cast<std::size_t>(part)]);
    });
}

/// Whether the image's rows `y` and `y + 1` are made from any of the source's rows from `top` up to `bottom`.
bool PixelConverter::reads(int y, int top, int bottom) const {
    const auto row = static_cast<std::size_t>(y);
    const int firstRead = isScaling_ ? static_cast<int>(rowTaps_.first[row]) : y;
    // Takes everything between the pair's first and last source row as read, even rows that strong
    // downscaling skips, which costs some needless work but misses no change. From 1080 to 720
    // rows, image rows 2 and 3 read source rows 3 to 5.
    const int lastRead = isScaling_ ? static_cast<int>(rowTaps_.first[row + 1]) + 1 : y + 1;
    return lastRead >= top && firstRead < bottom;
}

/// Converts the image's rows from `firstRow` up to `endRow`, both even, that read the changed source rows.
void PixelConverter::convertRows(const std::uint32_t* source, int top, int bottom, int firstRow, int endRow,
                                 Scratch& scratch) {
    const int width = image_.width();
    for (int y = firstRow; y < endRow; y += 2) {
        if (!reads(y, top, bottom)) {
            continue;
        }
        // Both pointers have to stay valid until the chroma is done, as it averages over the two
        // rows.
        const std::uint32_t* upper = sourceRow(source, y, scratch);
        const std::uint32_t* lower = sourceRow(source, y + 1, scratch);
        vectorized<convertLuma>(upper, image_.luma(y), width);
        vectorized<convertLuma>(lower, image_.luma(y + 1), width);
        vectorized<convertChroma>(upper, lower, image_.chroma(y), width);
    }
}

/// The pixels for row `y` of the image. Even and odd rows are scaled into places of their own.
const std::uint32_t* PixelConverter::sourceRow(const std::uint32_t* source, int y, Scratch& scratch) {
    const std::ptrdiff_t stride = sourceWidth_;
    if (!isScaling_) {
        // The stride is the source's full width, even where the image drops an odd last column.
        return source + y * stride;
    }
    const auto row = static_cast<std::size_t>(y);
    const std::uint32_t* upper = source + rowTaps_.first[row] * stride;
    std::uint32_t* scaled = scratch.scaledRows.data() + y % 2 * image_.width();
    // Rows are blended first, over the whole source width, so that the column step has a single
    // row to read from.
    vectorized<blendRows>(upper, upper + stride, rowTaps_.weight[row], scratch.blendedRow.data(), sourceWidth_);
    vectorized<blendColumns>(scratch.blendedRow.data(), columnTaps_.first.data(), columnTaps_.weight.data(), scaled,
                             image_.width());
    return scaled;
}

} // namespace Platform

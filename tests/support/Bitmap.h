#pragma once

#include "Platform/Picture.h"

namespace Testing {

/// Something to put on a screen: words 0xRRGGBB, without padding.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] static Bitmap filled(int width, int height, std::uint32_t color);

    /// Black on white in 13 pixels, from edge to edge: denser than any real page. Rendered by ffmpeg.
    [[nodiscard]] static Bitmap textPage(int width, int height);

    /// Frame `number` of something like a film: smooth shapes that all move differently, under grain.
    [[nodiscard]] static Bitmap film(int width, int height, int number);

    [[nodiscard]] const std::uint32_t* row(int y) const { return pixels.data() + std::ptrdiff_t{y} * width; }
    [[nodiscard]] Bitmap rows(int top, int count) const;
    void fill(int x, int y, int areaWidth, int areaHeight, std::uint32_t color);
};

/// In decibels, of the luma in limited range as video tools give it. The sizes must agree.
[[nodiscard]] double lumaPSNR(const Bitmap& original, const Platform::Picture& picture);

/// The largest difference between two colours in red, green or blue.
[[nodiscard]] int colorDistance(std::uint32_t left, std::uint32_t right);

} // namespace Testing

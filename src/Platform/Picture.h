#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

/// A decoded frame, ready to paint. Each pixel is a native word 0xFFRRGGBB, which is Qt's `Format_RGB32`.
struct Picture {
    int width = 0;
    int height = 0;
    /// Pixels from one row to the next.
    int stride = 0;
    std::vector<std::uint32_t> pixels;
    /// Lets the decoder that drew it redraw only what has changed since. Zero for a picture that it has not drawn.
    std::uint64_t revision = 0;

    [[nodiscard]] std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * stride + x)]; }
    [[nodiscard]] int bytesPerRow() const { return stride * 4; }
};

/// The rows from `top` up to but without `bottom`.
struct RowRange {
    int top = 0;
    int bottom = 0;

    [[nodiscard]] bool isEmpty() const { return bottom <= top; }

    /// The smallest range that holds both.
    [[nodiscard]] RowRange united(RowRange other) const {
        if (isEmpty() || other.isEmpty()) {
            return isEmpty() ? other : *this;
        }
        return {top < other.top ? top : other.top, bottom > other.bottom ? bottom : other.bottom};
    }

    bool operator==(const RowRange&) const = default;
};

} // namespace Platform

/*
 * Plain value types in floating point for points, sizes and rectangles, and in whole numbers for
 * pixel sizes. Rect stores an origin and a size, derives its far edges from them and leaves the
 * emptiness test to Size.
 */
#pragma once

// Plane geometry with the origin at the top left.
namespace Base {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    // Phrased as a negation so that a NaN side counts as empty too.
    [[nodiscard]] constexpr bool isEmpty() const { return !(width > 0 && height > 0); }
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] constexpr Point origin() const { return {x, y}; }
    [[nodiscard]] constexpr Size size() const { return {width, height}; }
    [[nodiscard]] constexpr Point center() const { return {x + width / 2, y + height / 2}; }
    [[nodiscard]] constexpr double maxX() const { return x + width; }
    [[nodiscard]] constexpr double maxY() const { return y + height; }
    [[nodiscard]] constexpr bool isEmpty() const { return size().isEmpty(); }

    /// The right and bottom edges lie outside.
    [[nodiscard]] constexpr bool contains(Point point) const {
        // With x = 10 and width = 5, 10 is inside and 15 is not.
        return point.x >= x && point.x < maxX() && point.y >= y && point.y < maxY();
    }

    bool operator==(const Rect&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

} // namespace Base

#pragma once

#include <cstdint>
#include <optional>
#include <span>

/// Picks the display mode that suits a viewer's panel. Orientation plays no part: long sides are compared with long.
namespace WimbraKit::DisplayModeMatch {

struct Mode {
    /// In points.
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;

    [[nodiscard]] bool isHiDPI() const { return width < pixelWidth; }

    bool operator==(const Mode&) const = default;
};

/// A smaller desktop is of no use to work on.
constexpr struct {
    int longSide = 1024;
    int shortSide = 640;
} minimumPoints;

/// Aspect ratios that differ from the panel's by the same number of these steps count as equally good.
constexpr double aspectTolerance = 0.05;

/// The nearest in aspect, then HiDPI, then the smallest that covers the panel or else the largest, then the first.
[[nodiscard]] std::optional<Mode> best(std::span<const Mode> modes, std::int64_t panelWidth, std::int64_t panelHeight);

} // namespace WimbraKit::DisplayModeMatch

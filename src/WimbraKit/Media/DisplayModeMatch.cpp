/*
 * Drops the modes with too few points, then keeps the best-ranked of the rest in a single pass.
 * Every size goes through a type that sorts its two sides, so portrait and landscape compare
 * alike. The minimum is checked in points, but the ranking against the panel uses pixels.
 */
#include "WimbraKit/Media/DisplayModeMatch.h"

#include "Base/Numbers.h"

#include <algorithm>

namespace WimbraKit::DisplayModeMatch {
namespace {

struct Sides {
    Sides(std::int64_t width, std::int64_t height)
        : longSide(std::max(width, height)), shortSide(std::min(width, height)) {}

    [[nodiscard]] double aspect() const { return static_cast<double>(longSide) / static_cast<double>(shortSide); }

    [[nodiscard]] bool covers(Sides other) const { return longSide >= other.longSide && shortSide >= other.shortSide; }

    std::int64_t longSide;
    std::int64_t shortSide;
};

/// Lower is better, field by field.
struct Rank {
    // The defaulted comparison goes through the fields as declared, so their order is the order of
    // priority.
    std::int64_t aspectBucket;
    bool isLowDensity;
    bool isTooSmall;
    std::int64_t area;

    auto operator<=>(const Rank&) const = default;
};

Rank rank(const Mode& mode, Sides panel) {
    const Sides pixels(mode.pixelWidth, mode.pixelHeight);
    const std::int64_t area = pixels.longSide * pixels.shortSide;
    const bool covers = pixels.covers(panel);
    // For a 2560x1600 panel, a 1920x1080 mode gives 1.778 / 1.6 - 1 = 0.111, which is bucket 2.
    // The area of a mode that is too small is negated, so that the largest of those ranks lowest.
    return {
        .aspectBucket = Base::truncated<std::int64_t>(std::abs(pixels.aspect() / panel.aspect() - 1) / aspectTolerance),
        .isLowDensity = !mode.isHiDPI(),
        .isTooSmall = !covers,
        .area = covers ? area : -area,
    };
}

} // namespace

std::optional<Mode> best(std::span<const Mode> modes, std::int64_t panelWidth, std::int64_t panelHeight) {
    if (panelWidth <= 0 || panelHeight <= 0) {
        return std::nullopt;
    }
    const Sides panel(panelWidth, panelHeight);
    const Sides minimum(minimumPoints.longSide, minimumPoints.shortSide);
    std::optional<Mode> pick;
    for (const Mode& mode : modes) {
        // The strict comparison keeps the earlier of two modes that rank alike.
        if (Sides(mode.width, mode.height).covers(minimum) && (!pick || rank(mode, panel) < rank(*pick, panel))) {
            pick = mode;
        }
    }
    return pick;
}

} // namespace WimbraKit::DisplayModeMatch

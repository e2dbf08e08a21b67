/*
 * Turns a point on the screen into an edge and a fraction along it, and such a pair back into the
 * strip's centre. `snap` picks the place, `center` applies the margin and the corners, and
 * `clampedFraction` reports where the strip really ended up. Along an upright edge heights count,
 * along a level one widths; `extentAlong` makes that choice.
 */
#include "WimbraKit/Presentation/StripPlacement.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {

std::string_view rawValue(StripEdge edge) {
    // The texts stand in the order of the enum. They are a stored form, so changing one makes
    // `stripEdge` reject values saved before.
    return std::array{"leading", "trailing", "top", "bottom"}.at(static_cast<std::size_t>(edge));
}

// Compares with the texts of `rawValue`, so the two cannot drift apart; an unknown text gives no
// edge.
std::optional<StripEdge> stripEdge(std::string_view text) {
    const auto edge = std::ranges::find_if(allStripEdges, [&](StripEdge each) { return rawValue(each) == text; });
    return edge == allStripEdges.end() ? std::nullopt : std::optional(*edge);
}

namespace StripPlacement {
namespace {

/// The smallest screen on which the strip stands upright.
constexpr Base::Size roomyScreen{600, 560};

// Also applied to a corner's size, where it tells how far the rounding eats into this edge.
double extentAlong(StripEdge edge, Base::Size size) {
    return isVertical(edge) ? size.height : size.width;
}

// Negative for a point beyond the edge, which makes that edge the nearer one in `snap`.
double distanceFrom(StripEdge edge, Base::Point point, Base::Size screen) {
    switch (edge) {
    case StripEdge::leading: return point.x;
    case StripEdge::trailing: return screen.width - point.x;
    case StripEdge::top: return point.y;
    case StripEdge::bottom: break;
    }
    return screen.height - point.y;
}

/// The corners at the edge's start and end.
std::pair<Base::Size, Base::Size> cornersOf(StripEdge edge, const StripCorners& corners) {
    switch (edge) {
    case StripEdge::leading: return {corners.topLeading, corners.bottomLeading};
    case StripEdge::trailing: return {corners.topTrailing, corners.bottomTrailing};
    case StripEdge::top: return {corners.topLeading, corners.topTrailing};
    case StripEdge::bottom: break;
    }
    return {corners.bottomLeading, corners.bottomTrailing};
}

/// The centre nearest to `wanted` that keeps an item between `start` and `end`; midway if the item is too long.
double centerWithin(double wanted, double itemLength, double start, double end) {
    // The centre has to stay half an item away from both ends.
    const double lowest = start + itemLength / 2;
    const double highest = end - itemLength / 2;
    // The test also protects `std::clamp`, which is undefined when its lower bound exceeds the
    // upper.
    return lowest > highest ? (start + end) / 2 : std::clamp(wanted, lowest, highest);
}

} // namespace

// On a 400 by 800 screen the point (50, 700) is 50 from leading and 100 from bottom, so it snaps
// to leading at 700 / 800 = 0.875.
Position snap(Base::Point point, Base::Size screen) {
    const StripEdge nearest =
        std::ranges::min(allStripEdges, {}, [&](StripEdge edge) { return distanceFrom(edge, point, screen); });
    return {nearest, fraction(point, nearest, screen)};
}

double fraction(Base::Point point, StripEdge edge, Base::Size screen) {
    const double length = extentAlong(edge, screen);
    const double position = isVertical(edge) ? point.y : point.x;
    // A screen without length has no fraction to compute, so the middle stands in and the division
    // by zero is avoided.
    return length > 0 ? std::clamp(position / length, 0.0, 1.0) : 0.5;
}

// For a 60 by 300 strip on the leading edge of a 400 by 800 screen, with margin 8 and square
// corners, both insets are 44. The centre may then lie from 194 to 606 down the edge, so fraction
// 0 gives (38, 194).
Base::Point center(StripEdge edge, double fraction, Base::Size itemSize, Base::Size screen, const StripCorners& corners,
                   double margin) {
    const auto inset = [&](Base::Size corner) {
        // Small corners fall back to the minimum distance; large ones push the strip further in,
        // with the margin on top.
        return std::max(extentAlong(edge, corner) + margin, minimumCornerDistance);
    };
    const auto [first, last] = cornersOf(edge, corners);
    const double length = extentAlong(edge, screen);
    const double along =
        centerWithin(fraction * length, extentAlong(edge, itemSize), inset(first), length - inset(last));
    // Half the strip's thickness plus the margin, measured inwards from the edge; the trailing and
    // bottom cases subtract it from the far side.
    const double across = margin + (isVertical(edge) ? itemSize.width : itemSize.height) / 2;

    switch (edge) {
    case StripEdge::leading: return {across, along};
    case StripEdge::trailing: return {screen.width - across, along};
    case StripEdge::top: return {along, across};
    case StripEdge::bottom: break;
    }
    return {along, screen.height - across};
}

double clampedFraction(StripEdge edge, double fraction, Base::Size itemSize, Base::Size screen,
                       const StripCorners& corners, double margin) {
    // The qualified name is needed because the parameter `fraction` hides the function. In the
    // example at `center`, 0 comes back as 194 / 800 = 0.2425.
    return StripPlacement::fraction(center(edge, fraction, itemSize, screen, corners, margin), edge, screen);
}

Base::Point clamp(Base::Point point, Base::Size itemSize, Base::Size screen, double margin) {
    // The axes are handled separately, so an item too wide for the screen is centred across and
    // can still move up and down.
    return {centerWithin(point.x, itemSize.width, margin, screen.width - margin),
            centerWithin(point.y, itemSize.height, margin, screen.height - margin)};
}

StripEdge defaultEdge(Base::Size screen) {
    // Both sides must be large enough: a screen of 844 by 390 is wide but low, and gets the bottom
    // edge.
    const bool isRoomy = screen.width >= roomyScreen.width && screen.height >= roomyScreen.height;
    return isRoomy ? StripEdge::leading : StripEdge::bottom;
}

} // namespace StripPlacement

} // namespace WimbraKit

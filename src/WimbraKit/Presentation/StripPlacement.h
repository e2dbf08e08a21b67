#pragma once

#include "Base/Geometry.h"

#include <array>
#include <optional>
#include <string_view>

// Where on a touch viewer's screen the strip of session controls sits. Lengths are points from the top leading corner.
namespace WimbraKit {

enum class StripEdge { leading, trailing, top, bottom };

constexpr std::array allStripEdges{StripEdge::leading, StripEdge::trailing, StripEdge::top, StripEdge::bottom};

[[nodiscard]] constexpr bool isVertical(StripEdge edge) {
    return edge == StripEdge::leading || edge == StripEdge::trailing;
}

/// The stored form.
[[nodiscard]] std::string_view rawValue(StripEdge edge);
[[nodiscard]] std::optional<StripEdge> stripEdge(std::string_view rawValue);

/// How far the rounding of each of the screen's corners reaches along its two edges.
struct StripCorners {
    Base::Size topLeading;
    Base::Size topTrailing;
    Base::Size bottomLeading;
    Base::Size bottomTrailing;

    static const StripCorners zero;

    bool operator==(const StripCorners&) const = default;
};

constexpr StripCorners StripCorners::zero{};

/// A fraction runs along an edge, from 0 at its top or leading end to 1 at the other.
namespace StripPlacement {

/// The least distance between the strip and either end of its edge.
constexpr double minimumCornerDistance = 44;

struct Position {
    StripEdge edge;
    double fraction;

    bool operator==(const Position&) const = default;
};

/// The nearest place on an edge. Of two edges equally near, the earlier wins.
[[nodiscard]] Position snap(Base::Point point, Base::Size screen);
[[nodiscard]] double fraction(Base::Point point, StripEdge edge, Base::Size screen);

/// The strip's centre: `margin` away from its edge, and as near to `fraction` as the corners allow.
[[nodiscard]] Base::Point center(StripEdge edge, double fraction, Base::Size itemSize, Base::Size screen,
                                 const StripCorners& corners, double margin);
/// The fraction at which that centre lies.
[[nodiscard]] double clampedFraction(StripEdge edge, double fraction, Base::Size itemSize, Base::Size screen,
                                     const StripCorners& corners, double margin);

/// The centre nearest to `point` that keeps an item on the screen, as while it is dragged.
[[nodiscard]] Base::Point clamp(Base::Point point, Base::Size itemSize, Base::Size screen, double margin);

[[nodiscard]] StripEdge defaultEdge(Base::Size screen);

} // namespace StripPlacement

} // namespace WimbraKit

#pragma once

#include "Base/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// A touch viewer's rules for how far a scroll goes, and for telling a pinch from a pan with two fingers.
namespace WimbraKit::TouchScroll {

enum class Source { fingers, trackpad, wheel };

using Fingers = std::array<Base::Point, 2>;

/// Host points for each view point, kept within the two bounds; 1 when either width is unknown.
[[nodiscard]] double gain(double hostWidth, double videoWidth, double lowest, double highest);

/// A display's width in points.
[[nodiscard]] double hostWidth(std::uint32_t pixelWidth, float scale);

/// Whether the fingers' spread has changed by more than the pair has moved.
[[nodiscard]] bool isPinch(const Fingers& start, const Fingers& now);

[[nodiscard]] constexpr bool pinchRunsAlongside(Source source) {
    return source != Source::wheel;
}

/// Keeps a pan with two fingers from being taken for a pinch.
class PinchGuard {
public:
    void fingersDown(std::span<const Base::Point> fingers);
    [[nodiscard]] bool pinchMayBegin(const Fingers& now, bool pansView) const;

private:
    std::optional<Fingers> start_;
};

} // namespace WimbraKit::TouchScroll

#pragma once

#include "Base/Geometry.h"
#include "WimbraKit/Input/FitMode.h"

#include <optional>

namespace WimbraKit {

struct Viewport;

/// Pointer positions travel normalised: from 0 to 1 across the shared display, from its top left. These functions
/// convert between that and the viewer's view on one side, and the host's screen on the other.
namespace InputMapping {

constexpr double catalystPadIdiomScale = 0.77;

/// How a picture is shown in a view.
struct Picture {
    /// In pixels of the remote display.
    Base::Size videoSize;
    const Viewport& zoom;
    FitMode fitMode = FitMode::fit;
    /// The view's device pixels per point.
    double displayScale = 1;
};

/// The part of the view that the picture occupies; nothing when either is empty.
[[nodiscard]] std::optional<Base::Rect> videoRect(Base::Rect bounds, const Picture& picture);
[[nodiscard]] std::optional<Base::Rect> videoRect(Base::Size viewSize, const Picture& picture);

/// Nothing outside the picture; its edges lie inside.
[[nodiscard]] std::optional<Base::Point> normalizedPoint(Base::Point point, Base::Rect bounds, const Picture& picture);
[[nodiscard]] std::optional<Base::Point> normalizedPoint(Base::Point point, Base::Size viewSize,
                                                         const Picture& picture);

[[nodiscard]] std::optional<Base::Point> viewPoint(Base::Point normalized, Base::Rect bounds, const Picture& picture);
[[nodiscard]] std::optional<Base::Point> viewPoint(Base::Point normalized, Base::Size viewSize, const Picture& picture);

/// What the picture is fitted into; `visible` is the part of the view that nothing covers.
[[nodiscard]] Base::Rect container(Base::Rect bounds, Base::Rect visible, FitMode fitMode);

/// A normalised cursor after a `movement` in view points.
[[nodiscard]] Base::Point movedCursor(Base::Point cursor, Base::Point movement, Base::Rect videoRect, double gain);

[[nodiscard]] double pixelsPerPoint(double displayScale, bool catalystPadIdiom);

/// The nearest pixel of the display, whatever the peer sent: 1 is its last pixel, never the first of its neighbour.
[[nodiscard]] Base::Point globalPoint(Base::Point normalized, Base::Rect displayBounds);

} // namespace InputMapping
} // namespace WimbraKit

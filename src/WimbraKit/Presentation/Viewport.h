#pragma once

#include "Base/Geometry.h"

#include <span>
#include <utility>

namespace WimbraKit {

/// The local zoom and pan of a remote picture. Every operation gives a new value.
///
/// `fit` is where the picture lies when it is not zoomed, and `visible` the part of the view in which it can be seen.
struct Viewport {
    /// The least and the greatest scale.
    static constexpr std::pair<double, double> scaleRange{1, 5};

    double scale = 1;
    /// From the centre of `fit` to the centre of the zoomed picture.
    Base::Point offset;

    [[nodiscard]] bool isZoomed() const { return scale > 1; }

    /// Where the zoomed picture lies.
    [[nodiscard]] Base::Rect rect(Base::Rect fit) const;
    [[nodiscard]] bool canPan(Base::Rect fit, Base::Rect visible) const;

    /// With a legal scale, and the picture covering as much of `visible` as it can.
    [[nodiscard]] Viewport clamped(Base::Rect fit, Base::Rect visible) const;
    /// Zoomed so that what lies under `point` stays there.
    [[nodiscard]] Viewport pinched(double factor, Base::Point point, Base::Rect fit, Base::Rect visible) const;
    [[nodiscard]] Viewport panned(Base::Point by, Base::Rect fit, Base::Rect visible) const;

    // The rest serves viewers on touch screens.

    /// Keeps the picture's size and top left corner on screen when the fitted rectangle changes.
    [[nodiscard]] Viewport refitted(Base::Rect from, Base::Rect to, Base::Rect visible) const;
    /// Panned so that `point` stays `margin` inside `visible`.
    [[nodiscard]] Viewport following(Base::Point point, double margin, Base::Rect fit, Base::Rect visible) const;
    /// Panned up or down so that `point` stays `margin` clear of `obstacle`, if the picture can move that far.
    [[nodiscard]] Viewport clearing(Base::Point point, Base::Rect obstacle, double margin, Base::Rect fit,
                                    Base::Rect visible) const;
    /// What is left of `rect` above the covers that are stacked on its bottom edge, such as an on-screen keyboard.
    [[nodiscard]] static Base::Rect visible(Base::Rect rect, std::span<const Base::Rect> covers);

    bool operator==(const Viewport&) const = default;
};

} // namespace WimbraKit

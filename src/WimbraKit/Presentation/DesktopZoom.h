#pragma once

#include "WimbraKit/Presentation/Viewport.h"

#include <cstdint>
#include <optional>

namespace WimbraKit {

/// Fits the remote picture into a desktop viewer's view, zooms and pans it, and maps the pointer onto it. A value owned
/// by that view. The operations that change it answer whether they did.
class DesktopZoom {
public:
    enum class ScrollTarget { view, host };

    /// Anything new shows the whole picture again.
    bool show(std::optional<std::uint32_t> display, std::optional<Base::Size> videoSize, Base::Size view);

    [[nodiscard]] const Viewport& viewport() const { return viewport_; }
    [[nodiscard]] Base::Size viewSize() const { return viewSize_; }
    [[nodiscard]] std::optional<Base::Size> videoSize() const { return videoSize_; }

    /// Absent while the picture or the view has no size.
    [[nodiscard]] std::optional<Base::Rect> fitRect() const;
    /// Where the picture is drawn.
    [[nodiscard]] std::optional<Base::Rect> videoRect() const;
    [[nodiscard]] bool canPan() const;

    /// Multiplies the scale by 1 + `magnification`, about `point`.
    bool magnify(double magnification, Base::Point point);
    /// Doubles the fitted picture about `point`, or fits a zoomed one.
    bool smartMagnify(Base::Point point);
    bool reset();
    bool pan(double dx, double dy);

    /// Where one scroll event goes. A gesture is decided at its start, and its momentum follows it. The phases are
    /// values of `AppKitInput::Phase`.
    ScrollTarget scrollTarget(bool isPrecise, unsigned phase, unsigned momentumPhase);

    /// From 0 to 1 across the whole picture. A point outside gives nothing, or the nearest edge if `clamped`.
    [[nodiscard]] std::optional<Base::Point> normalizedPoint(Base::Point point, bool clamped) const;

    bool operator==(const DesktopZoom&) const = default;

private:
    [[nodiscard]] Base::Rect bounds() const { return {0, 0, viewSize_.width, viewSize_.height}; }
    bool adopt(const Viewport& viewport);

    Viewport viewport_;
    Base::Size viewSize_;
    std::optional<Base::Size> videoSize_;
    std::optional<std::uint32_t> displayID_;
    std::optional<ScrollTarget> gestureTarget_;
    std::optional<ScrollTarget> momentumTarget_;
};

} // namespace WimbraKit

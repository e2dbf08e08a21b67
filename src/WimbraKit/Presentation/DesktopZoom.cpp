/*
 * Keeps the zoom and pan of a remote picture inside a view and routes scroll events to the view or
 * the host. The picture is first fitted into the view, and the viewport then transforms that
 * fitted rectangle, which drawing and pointer mapping both use. Changes to the viewport by
 * zooming, panning or resetting pass through one function that reports whether anything changed.
 * Scroll routing remembers its decision between events.
 */
#include "WimbraKit/Presentation/DesktopZoom.h"

#include "WimbraKit/Input/AppKitInput.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit {

using Base::Point;
using Base::Rect;
using Base::Size;

bool DesktopZoom::show(std::optional<std::uint32_t> display, std::optional<Size> videoSize, Size view) {
    if (display == displayID_ && videoSize == videoSize_ && view == viewSize_) {
        return false;
    }
    displayID_ = display;
    videoSize_ = videoSize;
    viewSize_ = view;
    // Only a real change gets here, so repeating the same call keeps the user's zoom.
    viewport_ = {};
    return true;
}

std::optional<Rect> DesktopZoom::fitRect() const {
    const Size view{std::abs(viewSize_.width), std::abs(viewSize_.height)};
    if (!videoSize_ || videoSize_->isEmpty() || view.isEmpty()) {
        return std::nullopt;
    }
    // The smaller ratio keeps the whole picture visible: 1920×1080 in a 960×800 view gives 0.5, so
    // 960×540 with 130 left above and below.
    const double factor = std::min(view.width / videoSize_->width, view.height / videoSize_->height);
    const Size fitted{videoSize_->width * factor, videoSize_->height * factor};
    const Point center = bounds().center();
    return Rect{center.x - fitted.width / 2, center.y - fitted.height / 2, fitted.width, fitted.height};
}

std::optional<Rect> DesktopZoom::videoRect() const {
    const std::optional<Rect> fit = fitRect();
    return fit ? std::optional(viewport_.rect(*fit)) : std::nullopt;
}

bool DesktopZoom::canPan() const {
    const std::optional<Rect> fit = fitRect();
    return fit && viewport_.canPan(*fit, bounds());
}

bool DesktopZoom::magnify(double magnification, Point point) {
    const std::optional<Rect> fit = fitRect();
    // A magnification of 0.25 scales by 1.25. The finite test keeps NaN and infinity out of the
    // stored viewport.
    return fit && std::isfinite(magnification) && adopt(viewport_.pinched(1 + magnification, point, *fit, bounds()));
}

bool DesktopZoom::smartMagnify(Point point) {
    return viewport_.isZoomed() ? reset() : magnify(1, point);
}

bool DesktopZoom::reset() {
    return adopt({});
}

bool DesktopZoom::pan(double dx, double dy) {
    const std::optional<Rect> fit = fitRect();
    return fit && std::isfinite(dx) && std::isfinite(dy) && adopt(viewport_.panned({dx, dy}, *fit, bounds()));
}

DesktopZoom::ScrollTarget DesktopZoom::scrollTarget(bool isPrecise, unsigned phase, unsigned momentumPhase) {
    using enum AppKitInput::Phase;
    const auto isOver = [](unsigned value) { return value == ended || value == cancelled; };
    const ScrollTarget fresh = isPrecise && canPan() ? ScrollTarget::view : ScrollTarget::host;

    if (momentumPhase != none) {
        // Momentum keeps the target its gesture ended with, even if the picture can no longer be
        // panned. `fresh` serves only when neither target is known.
        const ScrollTarget target = momentumTarget_.value_or(gestureTarget_.value_or(fresh));
        momentumTarget_ = isOver(momentumPhase) ? std::nullopt : std::optional(target);
        gestureTarget_.reset();
        return target;
    }
    // An event without any phase, as from a plain mouse wheel, belongs to no gesture and leaves
    // the remembered targets alone.
    if (phase == none) {
        return ScrollTarget::host;
    }
    const ScrollTarget target = phase == began ? fresh : gestureTarget_.value_or(fresh);
    gestureTarget_ = isOver(phase) ? std::nullopt : std::optional(target);
    // Only a gesture that ended passes its target on. A cancelled or newly begun one clears it.
    momentumTarget_ = phase == ended ? std::optional(target) : std::nullopt;
    return target;
}

std::optional<Point> DesktopZoom::normalizedPoint(Point point, bool clamped) const {
    const std::optional<Rect> picture = videoRect();
    if (!picture) {
        return std::nullopt;
    }
    const bool isInside =
        picture->x <= point.x && point.x <= picture->maxX() && picture->y <= point.y && point.y <= picture->maxY();
    // NaN fails each comparison above and so counts as outside. It must be refused even when
    // clamping, since std::clamp would let it through.
    if (!isInside && !(clamped && std::isfinite(point.x) && std::isfinite(point.y))) {
        return std::nullopt;
    }
    return Point{std::clamp((point.x - picture->x) / picture->width, 0.0, 1.0),
                 std::clamp((point.y - picture->y) / picture->height, 0.0, 1.0)};
}

bool DesktopZoom::adopt(const Viewport& viewport) {
    // std::exchange returns the old viewport, which is then compared with the new one.
    return std::exchange(viewport_, viewport) != viewport;
}

} // namespace WimbraKit

#include "WimbraKit/Input/InputMapping.h"

#include "WimbraKit/Presentation/Viewport.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit::InputMapping {
namespace {

/// Within 0 to 1; NaN gives 0.
double unit(double value) {
    return value > 0 ? std::min(value, 1.0) : 0;
}

double fittedScale(Base::Size view, const Picture& picture) {
    const double horizontal = view.width / picture.videoSize.width;
    const double vertical = view.height / picture.videoSize.height;
    switch (picture.fitMode) {
    case FitMode::fit: break;
    case FitMode::fill: return std::max(horizontal, vertical);
    case FitMode::actualSize: return 1 / picture.displayScale;
    }
    return std::min(horizontal, vertical);
}

Base::Rect boundsOf(Base::Size viewSize) {
    return {0, 0, viewSize.width, viewSize.height};
}

} // namespace

std::optional<Base::Rect> videoRect(Base::Rect bounds, const Picture& picture) {
    const Base::Size view{std::abs(bounds.width), std::abs(bounds.height)};
    if (view.isEmpty() || picture.videoSize.isEmpty() || !(picture.displayScale > 0)) {
        return std::nullopt;
    }
    const double scale = fittedScale(view, picture);
    const double width = picture.videoSize.width * scale;
    const double height = picture.videoSize.height * scale;
    return picture.zoom.rect({bounds.center().x - width / 2, bounds.center().y - height / 2, width, height});
}

std::optional<Base::Rect> videoRect(Base::Size viewSize, const Picture& picture) {
    return videoRect(boundsOf(viewSize), picture);
}

std::optional<Base::Point> normalizedPoint(Base::Point point, Base::Rect bounds, const Picture& picture) {
    const std::optional<Base::Rect> rect = videoRect(bounds, picture);
    if (rect && point.x >= rect->x && point.x <= rect->maxX() && point.y >= rect->y && point.y <= rect->maxY()) {
        return Base::Point{(point.x - rect->x) / rect->width, (point.y - rect->y) / rect->height};
    }
    return std::nullopt;
}

std::optional<Base::Point> normalizedPoint(Base::Point point, Base::Size viewSize, const Picture& picture) {
    return normalizedPoint(point, boundsOf(viewSize), picture);
}

std::optional<Base::Point> viewPoint(Base::Point normalized, Base::Rect bounds, const Picture& picture) {
    if (const std::optional<Base::Rect> rect = videoRect(bounds, picture)) {
        return Base::Point{rect->x + normalized.x * rect->width, rect->y + normalized.y * rect->height};
    }
    return std::nullopt;
}

std::optional<Base::Point> viewPoint(Base::Point normalized, Base::Size viewSize, const Picture& picture) {
    return viewPoint(normalized, boundsOf(viewSize), picture);
}

Base::Rect container(Base::Rect bounds, Base::Rect visible, FitMode fitMode) {
    return fitMode == FitMode::fill || visible.height < 1 ? bounds : visible;
}

Base::Point movedCursor(Base::Point cursor, Base::Point movement, Base::Rect videoRect, double gain) {
    if (videoRect.isEmpty()) {
        return cursor;
    }
    return {unit(cursor.x + gain * movement.x / videoRect.width),
            unit(cursor.y + gain * movement.y / videoRect.height)};
}

double pixelsPerPoint(double displayScale, bool catalystPadIdiom) {
    return catalystPadIdiom ? displayScale * catalystPadIdiomScale : displayScale;
}

// A viewer names pixel x by a point of it: its corner, x / width, as a pointer's coordinates do, its centre, or, zoomed
// in, any other. Through the wire's float the corner can come back a little before x, so pixel x takes the points from
// a sliver before its corner, far wider than the float's error, to that sliver before the next.
Base::Point globalPoint(Base::Point normalized, Base::Rect displayBounds) {
    constexpr double sliver = 1.0 / 64;
    const auto pixel = [](double origin, double length, double value) {
        return std::max(std::min(std::floor(origin + length * unit(value) + sliver), origin + length - 1), origin);
    };
    return {pixel(displayBounds.x, displayBounds.width, normalized.x),
            pixel(displayBounds.y, displayBounds.height, normalized.y)};
}

} // namespace WimbraKit::InputMapping

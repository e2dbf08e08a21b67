#include "WimbraKit/Input/InputMapping.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit::InputMapping {
namespace {

/// Within 0 to 1; NaN gives 0.
double unit(double value) {
    return value > 0 ? std::min(value, 1.0) : 0;
}

} // namespace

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

Base::Point globalPoint(Base::Point normalized, Base::Rect displayBounds) {
    return {std::min(displayBounds.x + displayBounds.width * unit(normalized.x), displayBounds.maxX() - 1),
            std::min(displayBounds.y + displayBounds.height * unit(normalized.y), displayBounds.maxY() - 1)};
}

} // namespace WimbraKit::InputMapping

#include "WimbraKit/Presentation/FoldLayout.h"

#include <algorithm>

namespace WimbraKit {
namespace {

/// Also for a hinge that is a mere line.
bool crosses(Base::Rect hinge, Base::Rect screen) {
    return hinge.x < screen.maxX() && hinge.maxX() > screen.x && hinge.y < screen.maxY() && hinge.maxY() > screen.y;
}

} // namespace

FoldLayout::FoldLayout(Base::Rect rect, std::optional<Base::Rect> hinge, bool isActive) : video_(rect) {
    if (!hinge || !crosses(*hinge, rect)) {
        return;
    }
    if (!isActive) {
        posture_ = FoldPosture::flat;
    } else if (hinge->height >= hinge->width) {
        const Base::Rect left{rect.x, rect.y, hinge->x - rect.x, rect.height};
        const Base::Rect right{hinge->maxX(), rect.y, rect.maxX() - hinge->maxX(), rect.height};
        if (!left.isEmpty() || !right.isEmpty()) {
            posture_ = FoldPosture::book;
            video_ = left.width >= right.width ? left : right;
        }
    } else {
        const Base::Rect upper{rect.x, rect.y, rect.width, hinge->y - rect.y};
        const Base::Rect lower{rect.x, hinge->maxY(), rect.width, rect.maxY() - hinge->maxY()};
        if (!upper.isEmpty() && !lower.isEmpty()) {
            posture_ = FoldPosture::tabletop;
            video_ = upper;
            controls_ = lower;
        }
    }
}

std::optional<Base::Rect> FoldLayout::controls(double visibleMaxY, double stripHeight) const {
    if (!controls_ || controls_->y + stripHeight <= visibleMaxY) {
        return controls_;
    }
    const double top = std::max(visibleMaxY - stripHeight, video_.y);
    return Base::Rect{controls_->x, top, controls_->width, std::max(0.0, visibleMaxY - top)};
}

} // namespace WimbraKit

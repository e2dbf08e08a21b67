#pragma once

#include "Base/Geometry.h"

#include <optional>

namespace WimbraKit {

enum class FoldPosture {
    none,     ///< No hinge crosses the screen, or it leaves no usable halves.
    flat,     ///< Opened out, so that the hinge divides nothing.
    book,     ///< Folded at an upright hinge.
    tabletop, ///< Folded at a level hinge.
};

/// Divides the screen of a folding device around its hinge. A value, in points from the top leading corner.
class FoldLayout {
public:
    static constexpr double minimumRegularWidth = 600;

    FoldLayout(Base::Rect rect, std::optional<Base::Rect> hinge, bool isActive);

    [[nodiscard]] FoldPosture posture() const { return posture_; }
    /// Where the remote picture goes.
    [[nodiscard]] Base::Rect video() const { return video_; }
    /// Where the session's controls go; only a tabletop has a place for them.
    [[nodiscard]] std::optional<Base::Rect> controls() const { return controls_; }
    /// The same, moved up over the picture as far as the strip needs to stay above `visibleMaxY`.
    [[nodiscard]] std::optional<Base::Rect> controls(double visibleMaxY, double stripHeight) const;

    [[nodiscard]] bool prefersRegularWidth() const {
        return posture_ == FoldPosture::flat && video_.width >= minimumRegularWidth;
    }

    bool operator==(const FoldLayout&) const = default;

private:
    FoldPosture posture_ = FoldPosture::none;
    Base::Rect video_;
    std::optional<Base::Rect> controls_;
};

} // namespace WimbraKit

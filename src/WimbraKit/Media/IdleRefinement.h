#pragma once

#include "Base/Clock.h"

#include <optional>
#include <vector>

namespace WimbraKit {

/// A fixed schedule of extra frames after the screen has gone still, for an encoder that does not ask for them itself.
struct IdleRefinement {
    struct Frame {
        /// From the moment the screen went still.
        Base::Seconds delay{};
        bool forceKeyframe = false;
        std::optional<int> maxQP;

        bool operator==(const Frame&) const = default;
    };

    Base::Seconds delay{};
    int count = 0;
    std::optional<int> maxQP;
    /// Whether the first frame is a keyframe.
    bool keyframe = false;

    [[nodiscard]] static constexpr IdleRefinement none() { return {}; }
    [[nodiscard]] static constexpr IdleRefinement host() { return {.delay = 250ms, .count = 8}; }

    [[nodiscard]] bool isEnabled() const { return count > 0; }

    /// `frameRate` is at least 1.
    [[nodiscard]] std::vector<Frame> frames(int frameRate) const;

    /// Such as "8 P after 250 ms".
    [[nodiscard]] std::string description() const;

    bool operator==(const IdleRefinement&) const = default;
};

} // namespace WimbraKit

#pragma once

#include "Base/Executor.h"

#include <functional>

namespace Cavuno {

/// Makes gestures of a touchpad's scrolling. X11 reports only the steps, so a gesture begins with the first and ends
/// when they stop coming. Owned by a video view; main thread only.
class ScrollPhases {
public:
    /// Longer than the gap between two steps of slow fingers.
    static constexpr auto silence = 150ms;

    ScrollPhases(Base::Executor& executor, std::function<void()> onEnded);

    /// Notes a step and gives its phase, a value of `AppKitInput::Phase`.
    [[nodiscard]] unsigned step();

private:
    Base::Executor& executor_;
    std::function<void()> onEnded_;
    bool isInGesture_ = false;
    Base::Hold ending_;
};

} // namespace Cavuno

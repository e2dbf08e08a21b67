#pragma once

#include "Base/Function.h"

#include <cstdint>

namespace Platform {

/// Keeps windows that show a secret out of what this application captures. Other programs still see them.
/// Main thread only.
class CaptureExclusion {
public:
    virtual ~CaptureExclusion() = default;

    /// Viewers see black in place of the window while the hold lasts. `window` is the window system's own identifier
    /// (`QWidget::winId`); take the hold before showing it.
    virtual Base::Hold exclude(std::uintptr_t window) = 0;
};

} // namespace Platform

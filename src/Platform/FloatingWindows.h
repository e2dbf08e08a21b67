#pragma once

#include <cstdint>

namespace Platform {

/// What a floating panel needs of the desktop beyond what the toolkit offers. Main thread only.
class FloatingWindows {
public:
    virtual ~FloatingWindows() = default;

    /// Whether the clear parts of a window show what lies behind them. Otherwise they come out black.
    [[nodiscard]] virtual bool canBeTranslucent() const = 0;

    /// Call it before the window is first shown.
    virtual void joinAllWorkspaces(std::uintptr_t window) = 0;
};

} // namespace Platform

#pragma once

#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

/// A way to drive a display. The sizes are as seen, that is after the display's rotation.
struct ScreenMode {
    Base::PixelSize points;
    Base::PixelSize pixels;
    double refreshRate = 0;

    bool operator==(const ScreenMode&) const = default;
};

/// Switches display modes for as long as the application runs: what is not restored by then is restored at the next
/// start. Main thread only.
class DisplayModes {
public:
    virtual ~DisplayModes() = default;

    [[nodiscard]] virtual std::optional<ScreenMode> currentMode(std::uint32_t display) const = 0;

    /// In the system's order; empty for an unknown display.
    [[nodiscard]] virtual std::vector<ScreenMode> modes(std::uint32_t display) const = 0;

    /// Takes one of `modes`, and answers whether the display now has it. `Displays::list` shows the change at once.
    [[nodiscard]] virtual bool switchMode(std::uint32_t display, const ScreenMode& mode) = 0;

    /// Gives every display the mode and the place that it had before the first switch.
    virtual void restoreModes() = 0;
};

} // namespace Platform

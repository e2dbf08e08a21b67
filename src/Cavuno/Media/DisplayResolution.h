#pragma once

#include "Platform/DisplayModes.h"
#include "WimbraKit/Media/DisplayModeMatch.h"

namespace Cavuno {

/// Fits a display's mode to a viewer's panel, and gives the display its own mode back. At most one display is switched
/// at a time. The host control owns it; main thread only.
class DisplayResolution {
public:
    explicit DisplayResolution(Platform::DisplayModes& modes) : modes_(modes) {}

    /// The panel's size is in pixels. Answers whether a display now stands in a mode that this object set.
    bool switchDisplay(std::uint32_t display, std::int64_t panelWidth, std::int64_t panelHeight);

    /// Does nothing when no display is switched.
    void restore();

private:
    struct Switched {
        std::uint32_t display = 0;
        WimbraKit::DisplayModeMatch::Mode target;
        /// The display's rate before the first switch, preferred among modes of equal size.
        double refreshRate = 0;
    };

    Platform::DisplayModes& modes_;
    std::optional<Switched> switched_;
};

} // namespace Cavuno

#pragma once

#include "Base/Clock.h"
#include "WimbraKit/Protocol/Records.h"

namespace WimbraKit {

/// Counts how often the capture of a display has ended by itself, so that one that keeps failing is given up.
/// Each host session owns one.
class CaptureStops {
public:
    CaptureStops(int limit, Base::Duration window) : limit_(limit), window_(window) {}

    /// Answers whether the display is still worth a restart. The stop of another display starts the count afresh.
    [[nodiscard]] bool stopped(std::uint32_t display, Base::Instant now);

    /// `list` without the display `excluding`; but the whole list if that leaves none and `offersFailedBack` is set.
    [[nodiscard]] static std::vector<DisplayInfo>
    displays(const std::vector<DisplayInfo>& list, std::optional<std::uint32_t> excluding, bool offersFailedBack);

private:
    int limit_;
    Base::Duration window_;
    std::optional<std::uint32_t> display_;
    std::vector<Base::Instant> times_;
};

} // namespace WimbraKit

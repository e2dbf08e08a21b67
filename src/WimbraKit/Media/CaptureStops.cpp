/*
 * Keeps the recent stop times of one display and filters failed displays out of a list.
 */
#include "WimbraKit/Media/CaptureStops.h"

namespace WimbraKit {

bool CaptureStops::stopped(std::uint32_t display, Base::Instant now) {
    if (display_ != display) {
        display_ = display;
        times_.clear();
    }
    times_.push_back(now);
    std::erase_if(times_, [&](Base::Instant time) { return now - time > window_; });
    // The stop just added counts too: with a limit of 3, the third within the window answers
    // false.
    return std::ssize(times_) < limit_;
}

std::vector<DisplayInfo> CaptureStops::displays(const std::vector<DisplayInfo>& list,
                                                std::optional<std::uint32_t> excluding, bool offersFailedBack) {
    std::vector<DisplayInfo> kept = list;
    std::erase_if(kept, [&](const DisplayInfo& display) { return display.id == excluding; });
    return kept.empty() && offersFailedBack ? list : kept;
}

} // namespace WimbraKit

#pragma once

#include "Platform/Linux/Screen/RandR.h"

#include <set>

namespace Platform {

/// The windows that no capture may show. Shared by the main thread and the capture threads.
class ExcludedWindows {
public:
    void add(xcb_window_t window);
    void remove(xcb_window_t window);
    [[nodiscard]] std::vector<xcb_window_t> all() const;

private:
    mutable std::mutex mutex_;
    std::multiset<xcb_window_t> windows_;
};

/// The areas that one capture must black out: where the excluded windows are, and for a moment where they were. A
/// window's pixels outlast it until what lay beneath has repainted, or a compositor has faded it out.
///
/// Used on the capture thread.
class WindowMasks {
public:
    struct Mask {
        ScreenArea area;
        /// Absent while the window is there.
        std::optional<Base::Instant> expiry;
    };

    /// Asks the server where `windows` are. Answers the areas whose mask has come or gone.
    std::vector<ScreenArea> update(const XConnection& connection, const std::vector<xcb_window_t>& windows,
                                   Base::Instant now);

    [[nodiscard]] const std::vector<Mask>& masks() const { return masks_; }
    [[nodiscard]] std::optional<Base::Instant> nextExpiry() const;

private:
    std::vector<Mask> masks_;
};

} // namespace Platform

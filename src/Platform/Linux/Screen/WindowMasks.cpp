#include "Platform/Linux/Screen/WindowMasks.h"

#include <algorithm>

namespace Platform {
namespace {

constexpr auto lingerTime = 500ms;

std::optional<ScreenArea> areaOnScreen(const XConnection& x, xcb_window_t window) {
    const auto attributes = x.call(xcb_get_window_attributes, xcb_get_window_attributes_reply, window);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    const auto geometry = x.call(xcb_get_geometry, xcb_get_geometry_reply, window);
    const auto origin = x.call(xcb_translate_coordinates, xcb_translate_coordinates_reply, window, x.root(), 0, 0);
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return ScreenArea{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

} // namespace

void ExcludedWindows::add(xcb_window_t window) {
    const std::lock_guard lock(mutex_);
    windows_.insert(window);
}

void ExcludedWindows::remove(xcb_window_t window) {
    const std::lock_guard lock(mutex_);
    windows_.extract(window);
}

std::vector<xcb_window_t> ExcludedWindows::all() const {
    const std::lock_guard lock(mutex_);
    return {windows_.begin(), windows_.end()};
}

std::vector<ScreenArea> WindowMasks::update(const XConnection& connection, const std::vector<xcb_window_t>& windows,
                                            Base::Instant now) {
    std::vector<ScreenArea> changed;
    for (Mask& mask : masks_) {
        mask.expiry = mask.expiry.value_or(now + lingerTime);
    }
    for (const xcb_window_t window : windows) {
        const std::optional<ScreenArea> area = areaOnScreen(connection, window);
        if (!area) {
            continue;
        }
        if (const auto known = std::ranges::find(masks_, *area, &Mask::area); known != masks_.end()) {
            known->expiry.reset();
        } else {
            masks_.push_back({*area});
            changed.push_back(*area);
        }
    }
    std::erase_if(masks_, [&](const Mask& mask) {
        const bool hasExpired = mask.expiry && *mask.expiry <= now;
        if (hasExpired) {
            changed.push_back(mask.area);
        }
        return hasExpired;
    });
    return changed;
}

std::optional<Base::Instant> WindowMasks::nextExpiry() const {
    std::optional<Base::Instant> next;
    for (const Mask& mask : masks_) {
        if (mask.expiry && (!next || *mask.expiry < *next)) {
            next = mask.expiry;
        }
    }
    return next;
}

} // namespace Platform

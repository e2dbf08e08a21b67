/*
 * Maps display numbers to colours and makes a tiny bitmap of a display's colour when a found
 * wallpaper is loaded.
 */
#pragma once

#include "Platform/WallpaperSource.h"

#include <fmt/core.h>

#include <map>

namespace Testing {

/// Wallpapers of one colour each. For one thread.
class FakeWallpaperSource final : public Platform::WallpaperSource {
public:
    /// A wallpaper that is found but cannot be read.
    static constexpr std::uint32_t unreadable = 0;

    [[nodiscard]] std::optional<Platform::Wallpaper> find(const Platform::Display& display) override {
        const auto found = colors_.find(display.id);
        if (found == colors_.end()) {
            return std::nullopt;
        }
        // The colour is copied, so a wallpaper found earlier keeps it after `set`. The source is
        // not, so it must outlive the function.
        const auto load = [this, color = found->second](int) {
            // Counts unreadable wallpapers too.
            ++loads;
            return color == unreadable ? std::nullopt : std::optional(Platform::Bitmap{{2, 2}, std::vector(4, color)});
        };
        // The text is the colour in hexadecimal, 0xFFFF0000 giving "ffff0000", so displays of the
        // same colour share it.
        return Platform::Wallpaper{fmt::format("{:x}", found->second), load};
    }

    Base::Hold watch(std::function<void()> onChange) override {
        // There is one slot: a later `watch` replaces the handler.
        onChange_ = std::move(onChange);
        return Base::Hold([this] { onChange_ = {}; });
    }

    /// `color` is 0xFFRRGGBB.
    void set(std::uint32_t displayID, std::uint32_t color) {
        colors_[displayID] = color;
        if (onChange_) {
            onChange_();
        }
    }

    int loads = 0;

private:
    std::map<std::uint32_t, std::uint32_t> colors_;
    std::function<void()> onChange_;
};

} // namespace Testing

/*
 * Keeps a list of displays in memory and plays the system's part in listing them, switching their
 * modes and restoring them. A mode switch edits the list at once but stays silent: a test calls
 * notify() when the watchers should hear of it. The first switch saves the list, and
 * restoreModes() brings it back. Two smaller fakes hand out holds, for keeping the display awake
 * and for excluding windows from capture, and show in public fields which of them are still held.
 */
#pragma once

#include "Base/Watchers.h"
#include "Platform/CaptureExclusion.h"
#include "Platform/DisplayAwake.h"
#include "Platform/DisplayModes.h"
#include "Platform/Displays.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace Testing {

/// A 60 Hz display at scale 1; the one with the identifier 1 is the main display.
[[nodiscard]] inline Platform::Display makeDisplay(std::uint32_t id, int width = 1920, int height = 1080,
                                                   double x = 0) {
    return {
        .id = id,
        .name = "Display " + std::to_string(id),
        .bounds = {x, 0, static_cast<double>(width), static_cast<double>(height)},
        .pixelSize = {width, height},
        .refreshRate = 60,
        .isMain = id == 1,
    };
}

[[nodiscard]] inline Platform::ScreenMode makeMode(int width, int height, double refreshRate = 60) {
    // Points and pixels are equal, which makes this a mode at scale 1.
    return {{width, height}, {width, height}, refreshRate};
}

/// Starts with one display of 1920 × 1080, whose identifier is 1.
class FakeDisplays final : public Platform::Displays, public Platform::DisplayModes {
public:
    std::map<std::uint32_t, std::vector<Platform::ScreenMode>> availableModes;
    /// Displays that are online without being listed.
    std::set<std::uint32_t> mirrors;
    bool refusesSwitches = false;
    int switchCount = 0;

    /// Replaces the displays and tells the watchers.
    void set(std::vector<Platform::Display> displays) {
        displays_ = std::move(displays);
        notify();
    }

    /// Tells the watchers, as the system does some time after a mode switch.
    void notify() { watchers_.notify(); }

    [[nodiscard]] const std::vector<Platform::Display>& list() const override { return displays_; }
    [[nodiscard]] bool isOnline(std::uint32_t id) const override { return find(id) || mirrors.contains(id); }

    Base::Hold watch(std::function<void()> onChange) override { return watchers_.add(std::move(onChange)); }

    [[nodiscard]] std::optional<Platform::ScreenMode> currentMode(std::uint32_t id) const override {
        const auto display = find(id);
        if (!display) {
            return std::nullopt;
        }
        // The bounds are floating point and lose any fraction here.
        const Base::PixelSize points{static_cast<int>(display->bounds.width), static_cast<int>(display->bounds.height)};
        return Platform::ScreenMode{points, display->pixelSize, display->refreshRate};
    }

    [[nodiscard]] std::vector<Platform::ScreenMode> modes(std::uint32_t id) const override {
        // A display without an entry has an empty list of modes, even if it is online.
        return availableModes.contains(id) ? availableModes.at(id) : std::vector<Platform::ScreenMode>{};
    }

    [[nodiscard]] bool switchMode(std::uint32_t id, const Platform::ScreenMode& mode) override {
        const auto display = std::ranges::find(displays_, id, &Platform::Display::id);
        // A refusal comes before anything is saved or counted, so it leaves no trace.
        if (refusesSwitches || display == displays_.end()) {
            return false;
        }
        // Saved before the first switch alone. After going from 1920 × 1080 to 1280 × 720 and then
        // to 800 × 600, restoring gives 1920 × 1080 and not the step between.
        if (!permanent_) {
            permanent_ = displays_;
        }
        // The origin stays, and so do the other displays, even if the new size leaves a gap or an
        // overlap.
        display->bounds.width = mode.points.width;
        display->bounds.height = mode.points.height;
        display->pixelSize = mode.pixels;
        display->refreshRate = mode.refreshRate;
        ++switchCount;
        return true;
    }

    // Taking the saved list also empties it, so the next switch saves afresh. With nothing saved,
    // the list is assigned to itself and stays as it is. The watchers are not told.
    void restoreModes() override { displays_ = std::exchange(permanent_, std::nullopt).value_or(displays_); }

private:
    std::vector<Platform::Display> displays_{makeDisplay(1)};
    std::optional<std::vector<Platform::Display>> permanent_;
    Base::Watchers<> watchers_;
};

class FakeDisplayAwake final : public Platform::DisplayAwake {
public:
    bool fails = false;
    int holdCount = 0;

    Base::Hold hold(std::string_view) override {
        // Throws before counting, so a failed request leaves holdCount as it was.
        if (fails) {
            throw std::runtime_error("no screen saver");
        }
        ++holdCount;
        // The hold points back to this object, which must outlive it. holdCount returns to 0 once
        // all holds are released.
        return Base::Hold([this] { --holdCount; });
    }
};

class FakeCaptureExclusion final : public Platform::CaptureExclusion {
public:
    // A multiset, because the same window may be excluded more than once at a time.
    std::multiset<std::uintptr_t> windows;

    Base::Hold exclude(std::uintptr_t window) override {
        // Erases by iterator, which removes this hold's own entry. Erasing by value would also
        // drop the entries of other holds on the same window. The iterator stays valid while other
        // entries come and go.
        return Base::Hold([this, entry = windows.insert(window)] { windows.erase(entry); });
    }
};

} // namespace Testing

/*
 * Chooses among a display's modes the one that fits the viewer's panel, switches to it, and undoes
 * the switch later. `switched_` is the only state: a successful switch fills it, and `restore`
 * empties it. Comparing its target with the current mode tells whether the mode set here still
 * stands.
 */
#include "Cavuno/Media/DisplayResolution.h"

#include "Base/Log.h"

#include <algorithm>

namespace Cavuno {
namespace {

using Sizes = WimbraKit::DisplayModeMatch::Mode;

constexpr Base::Logger logger{Base::hostSubsystem, "display"};

Sizes sizesOf(const Platform::ScreenMode& mode) {
    return {mode.points.width, mode.points.height, mode.pixels.width, mode.pixels.height};
}

/// The first of `modes` that has these sizes and this rate, else the first that has the sizes.
Platform::ScreenMode modeWith(std::vector<Platform::ScreenMode> modes, const Sizes& sizes, double refreshRate) {
    // One mode at least must have these sizes, since `front` below needs a list that is not empty.
    std::erase_if(modes, [&](const Platform::ScreenMode& mode) { return sizesOf(mode) != sizes; });
    // The rates must be equal: with modes at 60 and 120 in that order, 120 finds the second, while
    // 75 falls back to the first.
    const auto found = std::ranges::find(modes, refreshRate, &Platform::ScreenMode::refreshRate);
    return found == modes.end() ? modes.front() : *found;
}

} // namespace

bool DisplayResolution::switchDisplay(std::uint32_t display, std::int64_t panelWidth, std::int64_t panelHeight) {
    if (switched_ && switched_->display != display) {
        restore();
    }
    const std::optional<Platform::ScreenMode> current = modes_.currentMode(display);
    if (!current) {
        return false;
    }
    if (switched_ && sizesOf(*current) != switched_->target) {
        return true; // The user has chosen another mode since; it stays until the restore.
    }
    // Later switches still aim for the rate from before the first. A 120 Hz display that had to go
    // to 60 gets 120 again if the next size offers it.
    const double refreshRate = switched_ ? switched_->refreshRate : current->refreshRate;

    const std::vector<Platform::ScreenMode> modes = modes_.modes(display);
    std::vector<Sizes> sizes(modes.size());
    std::ranges::transform(modes, sizes.begin(), sizesOf);
    const std::optional<Sizes> pick = WimbraKit::DisplayModeMatch::best(sizes, panelWidth, panelHeight);
    if (!pick) {
        restore();
        return false;
    }
    if (*pick == sizesOf(*current)) {
        // A display that fitted from the start answers false, as there is nothing to put back.
        return switched_.has_value();
    }
    if (!modes_.switchMode(display, modeWith(modes, *pick, refreshRate))) {
        logger.error("Switching display {} to {}x{} failed", display, pick->width, pick->height);
        // After a failure the record stays as it was, so an earlier switch can still be undone.
        return switched_.has_value();
    }
    logger.notice("Display {} switched to {}x{} ({}x{} px) for a {}x{} panel", display, pick->width, pick->height,
                  pick->pixelWidth, pick->pixelHeight, panelWidth, panelHeight);
    switched_ = Switched{display, *pick, refreshRate};
    return true;
}

void DisplayResolution::restore() {
    // The record is emptied as it is read, so calling this twice restores once.
    if (const std::optional<Switched> switched = std::exchange(switched_, std::nullopt)) {
        modes_.restoreModes();
        logger.notice("Display {} restored", switched->display);
    }
}

} // namespace Cavuno

#include "Platform/Linux/Screen/X11Displays.h"

#include "Base/Log.h"

#include <algorithm>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "display"};

ScreenMode screenMode(const OutputMode& mode) {
    return {mode.size, mode.size, mode.refreshRate};
}

/// `outputs` with `switched` in another mode. Its neighbours to the right and below move to stay beside it.
std::vector<Output> withMode(std::vector<Output> outputs, const Output& switched, const OutputMode& mode) {
    // An output that is scaled shows more or less of the desktop than its mode has pixels.
    const ScreenArea former = switched.area;
    const int width = mode.size.width * former.width / std::max(switched.mode.size.width, 1);
    const int height = mode.size.height * former.height / std::max(switched.mode.size.height, 1);
    for (Output& output : outputs) {
        if (output.crtc == switched.crtc) {
            output.mode = mode;
            output.area = {former.x, former.y, width, height};
            continue;
        }
        if (output.area.x >= former.right()) {
            output.area.x += width - former.width;
        }
        if (output.area.y >= former.bottom()) {
            output.area.y += height - former.height;
        }
    }
    return outputs;
}

} // namespace

X11Displays::X11Displays(Base::EventLoop& loop, UserDefaults& defaults, const std::string& displayName)
    : loop_(loop), defaults_(defaults) {
    try {
        x_.emplace(displayName);
    } catch (const std::exception& error) {
        logger.error("No displays: {}", error.what());
        return;
    }
    randr_.emplace(*x_);
    eventWatch_ = loop_.watch(x_->descriptor(), [this] { handleEvents(); });
    reload();

    if (auto record = ModeRestoreRecord::load(defaults_); record && record->isStillInForce(outputs_)) {
        logger.notice("Restoring the display modes that an earlier run left switched");
        record_ = std::move(record);
        restoreModes();
    } else if (record) {
        ModeRestoreRecord::remove(defaults_);
    }
    announced_ = displays_;
}

X11Displays::~X11Displays() {
    restoreModes();
}

std::optional<ScreenMode> X11Displays::currentMode(std::uint32_t display) const {
    const Output* found = output(display);
    return found ? std::optional(screenMode(found->mode)) : std::nullopt;
}

std::vector<ScreenMode> X11Displays::modes(std::uint32_t display) const {
    std::vector<ScreenMode> result;
    if (const Output* found = output(display)) {
        std::ranges::transform(found->modes, std::back_inserter(result), screenMode);
    }
    return result;
}

bool X11Displays::switchMode(std::uint32_t display, const ScreenMode& mode) {
    reload();
    const Output* switched = output(display);
    if (!switched) {
        return false;
    }
    const auto target = std::ranges::find(switched->modes, mode, screenMode);
    if (target == switched->modes.end()) {
        return false;
    }
    const bool isFirstSwitch = !record_;
    ModeRestoreRecord record = isFirstSwitch ? ModeRestoreRecord::of(outputs_, randr_->screenSize()) : *record_;
    record.noteSwitch(*switched, target->size);
    try {
        record.save(defaults_);
    } catch (const std::exception& failure) {
        // After a crash, nothing else would give the user's mode back.
        logger.error("The display modes are left as they are, since the way back cannot be stored: {}", failure.what());
        return false;
    }
    record_ = std::move(record);

    const bool isSwitched = arrange(withMode(outputs_, *switched, *target), {});
    if (!isSwitched && isFirstSwitch) {
        record_.reset();
        ModeRestoreRecord::remove(defaults_);
    }
    return isSwitched;
}

void X11Displays::restoreModes() {
    if (!record_) {
        return;
    }
    reload();
    if (!arrange(record_->restored(outputs_), record_->screenSize)) {
        logger.error("The display modes could not be restored; the next start tries again");
        return;
    }
    record_.reset();
    ModeRestoreRecord::remove(defaults_);
}

const Output* X11Displays::output(std::uint32_t display) const {
    const auto found = std::ranges::find(outputs_, display, &Output::displayID);
    return found == outputs_.end() ? nullptr : &*found;
}

bool X11Displays::arrange(const std::vector<Output>& outputs, Base::PixelSize leastScreenSize) {
    Base::PixelSize size = leastScreenSize;
    for (const Output& output : outputs) {
        size = {std::max(size.width, output.area.right()), std::max(size.height, output.area.bottom())};
    }
    const bool isArranged = randr_->arrange(outputs, size);
    reload();
    return isArranged;
}

void X11Displays::reload() {
    if (!randr_) {
        return;
    }
    outputs_ = randr_->outputs();
    displays_.clear();
    for (const Output& output : outputs_) {
        const ScreenArea& area = output.area;
        const bool isMirror = &*std::ranges::find(outputs_, area, &Output::area) != &output;
        if (!isMirror) {
            displays_.push_back({
                .id = output.displayID(),
                .name = randr_->monitorName(output),
                .bounds = {1.0 * area.x, 1.0 * area.y, 1.0 * area.width, 1.0 * area.height},
                .pixelSize = area.size(),
                .refreshRate = output.mode.refreshRate,
                .rotation = output.rotationDegrees(),
                .isMain = displays_.empty(),
            });
        }
    }
    // The round trips may have taken events off the socket, where the watch would never see them.
    eventCheck_ = loop_.postAfter(0s, [this] { handleEvents(); });
}

void X11Displays::handleEvents() {
    bool hasChanged = false;
    x_->dispatchEvents([&](const xcb_generic_event_t& event) { hasChanged = hasChanged || randr_->isChange(event); });
    if (x_->isBroken()) {
        eventWatch_.release();
        outputs_.clear();
        displays_.clear();
    } else if (hasChanged) {
        reload();
    }
    if (announced_ != displays_) {
        announced_ = displays_;
        watchers_.notify();
    }
}

} // namespace Platform

#include "Platform/Linux/Input/XInputSink.h"

#include "Base/Log.h"
#include "Base/Numbers.h"
#include "Platform/Linux/Input/XDesktopShortcuts.h"
#include "Platform/Linux/Input/XTextTyper.h"
#include "Platform/PCKeyCodes.h"

#include <algorithm>
#include <ranges>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "keyboard"};

// Text can arrive much faster than it is typed. This is as much as the largest message holds.
constexpr std::size_t maxUntypedBytes = std::size_t{16} << 20;

enum Button : xcb_button_t { left = 1, middle, right, wheelUp, wheelDown, wheelLeft, wheelRight };

Button buttonOf(PointerButton button) {
    switch (button) {
    case PointerButton::left: break;
    case PointerButton::right: return right;
    case PointerButton::middle: return middle;
    }
    return left;
}

void turn(XTestDevice& device, int notches, Button positive, Button negative) {
    const Button button = notches > 0 ? positive : negative;
    for (int remaining = std::abs(notches); remaining > 0; --remaining) {
        device.setButton(button, true);
        device.setButton(button, false);
    }
}

} // namespace

struct XInputSink::Desktop {
    /// What a lock was before we followed the viewer's, kept on the server too, where the next start finds it.
    struct FollowedLock {
        xcb_atom_t record;
        std::optional<bool> own;
    };

    explicit Desktop(const std::string& displayName)
        : x(displayName), locks{{{x.atom("_CAVUNO_OWN_CAPS_LOCK")}, {x.atom("_CAVUNO_OWN_NUM_LOCK")}}} {
        // A killed run could not give the user's locks back.
        for (const KeyLock lock : allKeyLocks) {
            if (const auto recorded = x.property(x.root(), followed(lock).record); recorded && recorded->size() == 1) {
                keyboard.setLocked(lock, recorded->front() != 0);
            }
            eraseRecord(lock);
        }
        x.sync();
    }

    FollowedLock& followed(KeyLock lock) { return locks.at(static_cast<std::size_t>(lock)); }

    void rememberLocks() {
        for (const KeyLock lock : allKeyLocks) {
            if (FollowedLock& followed = this->followed(lock); !followed.own) {
                followed.own = keyboard.isLocked(lock);
                record(lock, *followed.own);
            }
        }
    }

    void restoreLocks() {
        for (const KeyLock lock : allKeyLocks) {
            if (const auto wasOn = std::exchange(followed(lock).own, std::nullopt)) {
                keyboard.setLocked(lock, *wasOn);
                eraseRecord(lock);
            }
        }
    }

    /// Typing unlocks Caps Lock for as long as it types.
    void type(std::string_view text, const std::function<bool()>& isCancelled) {
        const bool isRecorded = followed(KeyLock::capsLock).own.has_value();
        if (!isRecorded) {
            record(KeyLock::capsLock, keyboard.isCapsLocked());
        }
        typer.type(text, isCancelled);
        if (!isRecorded) {
            eraseRecord(KeyLock::capsLock);
        }
    }

    /// The first of the desktop's own shortcuts for `action` that this key map can type.
    bool pressShortcut(DesktopAction action) {
        for (const std::string& accelerator : declaredShortcuts(x, action)) {
            if (const auto keys = shortcutKeys(x, accelerator)) {
                std::ranges::for_each(*keys, [&](xcb_keycode_t key) { device.setKey(key, true); });
                std::ranges::for_each(*keys | std::views::reverse,
                                      [&](xcb_keycode_t key) { device.setKey(key, false); });
                return true;
            }
        }
        return false;
    }

    void record(KeyLock lock, bool isOn) {
        const std::uint8_t value = isOn ? 1 : 0;
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), followed(lock).record, XCB_ATOM_CARDINAL, 8, 1,
                            &value);
    }

    void eraseRecord(KeyLock lock) { xcb_delete_property(x.get(), x.root(), followed(lock).record); }

    XConnection x;
    std::array<FollowedLock, std::size(allKeyLocks)> locks;
    XKeyboard keyboard{x};
    XTestDevice device{x};
    XTextTyper typer{x, device, keyboard};
    XWindowManager windowManager{x};
};

XInputSink::XInputSink(const std::string& displayName) {
    try {
        desktop_ = std::make_unique<Desktop>(displayName);
    } catch (const std::runtime_error& failure) {
        logger.warning("Remote input is not available: {}", failure.what());
    }
}

XInputSink::~XInputSink() {
    cancelTyping();
    restoreLocks();
    thread_.stop();
}

bool XInputSink::isAvailable() const {
    return desktop_ && !desktop_->x.isBroken();
}

void XInputSink::movePointer(Base::Point position) {
    post([position](Desktop& desktop) {
        desktop.device.move(Base::rounded<std::int16_t>(position.x), Base::rounded<std::int16_t>(position.y));
    });
}

void XInputSink::setButton(PointerButton button, bool isDown) {
    post([=](Desktop& desktop) { desktop.device.setButton(buttonOf(button), isDown); });
}

void XInputSink::turnWheel(int horizontalNotches, int verticalNotches) {
    post([=](Desktop& desktop) {
        turn(desktop.device, verticalNotches, wheelUp, wheelDown);
        turn(desktop.device, horizontalNotches, wheelLeft, wheelRight);
    });
}

bool XInputSink::hasKey(std::uint16_t usage) const {
    return PCKeyCodes::keyCode(usage).has_value();
}

void XInputSink::setKey(std::uint16_t usage, bool isDown) {
    if (const auto key = PCKeyCodes::keyCode(usage)) {
        post([=](Desktop& desktop) {
            desktop.rememberLocks();
            desktop.device.setKey(*key, isDown);
        });
    }
}

std::optional<InputSink::RepeatTiming> XInputSink::repeatTiming() const {
    const auto repeat = desktop_ ? desktop_->keyboard.repeat() : std::nullopt;
    return repeat ? std::optional(RepeatTiming{repeat->delay, repeat->interval}) : std::nullopt;
}

void XInputSink::setLock(KeyLock lock, bool isOn) {
    post([=](Desktop& desktop) {
        desktop.rememberLocks();
        desktop.keyboard.setLocked(lock, isOn);
    });
}

void XInputSink::restoreLocks() {
    post([](Desktop& desktop) { desktop.restoreLocks(); });
}

void XInputSink::typeText(std::string text) {
    if (!desktop_ || text.empty()) {
        return;
    }
    if (untypedBytes_ + text.size() > maxUntypedBytes) {
        logger.warning("Dropped {} bytes of text: too much is still waiting to be typed", text.size());
        return;
    }
    untypedBytes_ += text.size();
    post([this, text = std::move(text), cancellations = cancellations_.load()](Desktop& desktop) {
        const auto isCancelled = [&] { return cancellations_ != cancellations; };
        if (!isCancelled()) {
            desktop.type(text, isCancelled);
        }
        untypedBytes_ -= text.size();
    });
}

bool XInputSink::offers(DesktopAction action) const {
    switch (action) {
    case DesktopAction::toggleShowDesktop:
    case DesktopAction::previousWorkspace:
    case DesktopAction::nextWorkspace: return isAvailable(); // The window manager says later whether it has them.
    case DesktopAction::toggleOverview:
    case DesktopAction::toggleNotificationList: break;
    }
    return isAvailable() && !declaredShortcuts(desktop_->x, action).empty();
}

void XInputSink::perform(DesktopAction action) {
    post([action](Desktop& desktop) {
        if (!desktop.windowManager.perform(action) && !desktop.pressShortcut(action)) {
            logger.notice("The desktop does not offer the requested action");
        }
    });
}

void XInputSink::post(std::function<void(Desktop&)> command) {
    if (!desktop_) {
        return;
    }
    thread_.post([this, command = std::move(command)] {
        command(*desktop_);
        desktop_->x.flush();
        // Every client is told of changes to the key map, whether it cares or not.
        desktop_->x.dispatchEvents([](const xcb_generic_event_t&) {});
    });
}

} // namespace Platform

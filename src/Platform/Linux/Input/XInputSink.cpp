#include "Platform/Linux/Input/XInputSink.h"

#include "Base/Log.h"
#include "Base/Numbers.h"
#include "Platform/Linux/Input/XTextTyper.h"
#include "Platform/PCKeyCodes.h"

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
    explicit Desktop(const std::string& displayName) : x(displayName), capsLockRecord(x.atom("_CAVUNO_OWN_CAPS_LOCK")) {
        // A killed run could not give the user's lock back.
        if (const auto recorded = x.property(x.root(), capsLockRecord); recorded && recorded->size() == 1) {
            keyboard.setCapsLocked(recorded->front() != 0);
        }
        eraseCapsLockRecord();
        x.sync();
    }

    void rememberCapsLock() {
        if (!ownCapsLock) {
            ownCapsLock = keyboard.isCapsLocked();
            recordCapsLock(*ownCapsLock);
        }
    }

    void restoreCapsLock() {
        if (const auto wasOn = std::exchange(ownCapsLock, std::nullopt)) {
            keyboard.setCapsLocked(*wasOn);
            eraseCapsLockRecord();
        }
    }

    /// Typing unlocks Caps Lock for as long as it types.
    void type(std::string_view text, const std::function<bool()>& isCancelled) {
        const bool isRecorded = ownCapsLock.has_value();
        if (!isRecorded) {
            recordCapsLock(keyboard.isCapsLocked());
        }
        typer.type(text, isCancelled);
        if (!isRecorded) {
            eraseCapsLockRecord();
        }
    }

    // Kept on the server, where the next start finds it.
    void recordCapsLock(bool isOn) const {
        const std::uint8_t value = isOn ? 1 : 0;
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), capsLockRecord, XCB_ATOM_CARDINAL, 8, 1, &value);
    }

    void eraseCapsLockRecord() const { xcb_delete_property(x.get(), x.root(), capsLockRecord); }

    XConnection x;
    xcb_atom_t capsLockRecord;
    XKeyboard keyboard{x};
    XTestDevice device{x};
    XTextTyper typer{x, device, keyboard};
    XWindowManager windowManager{x};
    /// As it was before we followed the viewer's.
    std::optional<bool> ownCapsLock;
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
    restoreCapsLock();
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
            desktop.rememberCapsLock();
            desktop.device.setKey(*key, isDown);
        });
    }
}

std::optional<InputSink::RepeatTiming> XInputSink::repeatTiming() const {
    const auto repeat = desktop_ ? desktop_->keyboard.repeat() : std::nullopt;
    return repeat ? std::optional(RepeatTiming{repeat->delay, repeat->interval}) : std::nullopt;
}

void XInputSink::setCapsLock(bool isOn) {
    post([isOn](Desktop& desktop) {
        desktop.rememberCapsLock();
        desktop.keyboard.setCapsLocked(isOn);
    });
}

void XInputSink::restoreCapsLock() {
    post([](Desktop& desktop) { desktop.restoreCapsLock(); });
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

void XInputSink::perform(DesktopAction action) {
    post([action](Desktop& desktop) {
        if (!desktop.windowManager.perform(action)) {
            logger.notice("The window manager does not offer the requested action");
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

#pragma once

#include "Base/Clock.h"
#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

enum class PointerButton { left, right, middle };

enum class DesktopAction {
    toggleShowDesktop,
    previousWorkspace,
    nextWorkspace,
    toggleOverview,
    toggleNotificationList
};

enum class KeyLock { capsLock, numLock };
constexpr KeyLock allKeyLocks[] = {KeyLock::capsLock, KeyLock::numLock};

/// The desktop's pointer and keyboard, worked by the program. The application has one, which every session's
/// `InputInjector` shares. Main thread only.
///
/// Commands return at once and take effect in the order given. The desktop itself counts clicks, turns a move into a
/// drag and repeats a held key. Whatever is still down when the sink is destroyed is released.
class InputSink {
public:
    struct RepeatTiming {
        Base::Seconds delay;
        Base::Seconds interval;
    };

    virtual ~InputSink() = default;

    /// False when the desktop takes no input from programs; commands then do nothing.
    [[nodiscard]] virtual bool isAvailable() const = 0;

    /// `position` is in the coordinates that all displays share.
    virtual void movePointer(Base::Point position) = 0;
    virtual void setButton(PointerButton button, bool isDown) = 0;
    /// Positive notches scroll toward the left and toward the top of a document.
    virtual void turnWheel(int horizontalNotches, int verticalNotches) = 0;

    /// Keys are named by their usage on the USB HID keyboard page.
    [[nodiscard]] virtual bool hasKey(std::uint16_t usage) const = 0;
    virtual void setKey(std::uint16_t usage, bool isDown) = 0;
    [[nodiscard]] virtual std::optional<RepeatTiming> repeatTiming() const = 0;

    virtual void setLock(KeyLock lock, bool isOn) = 0;
    /// Puts the locks back as they were before the keys and `setLock` calls since the last restore.
    virtual void restoreLocks() = 0;

    /// Types `text` as it stands, whatever the layout and whichever modifiers are held.
    virtual void typeText(std::string text) = 0;
    /// Drops whatever text has not been typed yet.
    virtual void cancelTyping() = 0;

    /// Whether this desktop has the action at all. One that it lacks does nothing.
    [[nodiscard]] virtual bool offers(DesktopAction action) const = 0;
    virtual void perform(DesktopAction action) = 0;
};

} // namespace Platform

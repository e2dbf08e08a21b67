#pragma once

#include "Base/Executor.h"
#include "Cavuno/Input/WheelNotches.h"
#include "Platform/InputSink.h"
#include "WimbraKit/Input/KeyRepeat.h"
#include "WimbraKit/Input/MomentumGate.h"

#include <set>

namespace Cavuno {

/// Replays one viewer's input on this desktop, and keeps track of what it holds there so that all of it can be let go.
/// Each host session owns one. Main thread only.
///
/// Nothing here fails: a key that the keyboard lacks, a second press and a release without a press are dropped.
class InputInjector {
public:
    /// How long modifier keys may stay held without a key, click, drag, scroll gesture or pen stroke.
    static constexpr Base::Duration modifierTimeout = 10s;
    /// How long the application switcher stays open without input.
    static constexpr Base::Duration switcherTimeout = 4s;

    InputInjector(Base::Executor& executor, Platform::InputSink& sink);
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;
    /// Releases whatever is still held.
    ~InputInjector();

    /// `x` and `y` run from 0 to 1 across `displayBounds`.
    void pointerMove(double x, double y, Base::Rect displayBounds);
    void pointerButton(WimbraKit::MouseButton button, bool isDown);
    void scroll(const WimbraKit::ScrollEvent& event);
    void key(std::uint16_t hidUsage, bool isDown, WimbraKit::Modifiers modifiers);
    /// Takes a message's whole text, however long, and returns at once.
    void text(std::string text);
    /// The pen is the pointer, and its tip the left button.
    void pen(const WimbraKit::PenSample& sample, Base::Rect displayBounds);
    /// False when this desktop has no counterpart for the action, which then does nothing.
    bool action(WimbraKit::RemoteAction action);

    /// Also stops typing, and gives the desktop its own Caps Lock and Num Lock back.
    void releaseAll();

    [[nodiscard]] const std::set<WimbraKit::MouseButton>& pressedButtons() const { return pressedButtons_; }
    /// HID usages.
    [[nodiscard]] const std::set<std::uint16_t>& pressedKeys() const { return pressedKeys_; }
    /// What `InputWatchdog` asks.
    [[nodiscard]] bool isHolding() const { return !pressedButtons_.empty() || !pressedKeys_.empty(); }

private:
    bool setButton(WimbraKit::MouseButton button, bool isDown);
    void setKey(std::uint16_t usage, bool isDown, WimbraKit::Modifiers named);
    void tap(std::uint16_t usage, WimbraKit::Modifiers modifiers);
    bool perform(Platform::DesktopAction desktopAction, WimbraKit::RemoteAction action);
    static bool lacks(WimbraKit::RemoteAction action);
    [[nodiscard]] bool isChange(std::uint16_t usage, bool isDown) const {
        return pressedKeys_.contains(usage) != isDown;
    }
    void imply(WimbraKit::Modifiers modifiers);
    void releaseKeys(bool areModifiers);

    void armModifierWatchdog();

    void showAppSwitcher();
    void extendSwitcher();
    void endSwitcher();
    [[nodiscard]] bool isSwitcherOpen() const { return static_cast<bool>(switcherTimer_); }

    Base::Executor& executor_;
    Platform::InputSink& sink_;
    std::set<WimbraKit::MouseButton> pressedButtons_;
    std::set<std::uint16_t> pressedKeys_;
    /// Modifiers that a message named without pressing their keys. Their left-hand keys are down on its behalf.
    WimbraKit::Modifiers implied_ = WimbraKit::Modifiers::none;
    /// The sink is shared, so a session that never typed must not undo another's typing.
    bool hasUsedKeyboard_ = false;
    WheelNotches wheel_;
    WimbraKit::MomentumGate momentum_;
    Base::Hold modifierTimer_;
    Base::Hold switcherTimer_;
};

/// The timing with which the desktop repeats a held key.
[[nodiscard]] WimbraKit::KeyRepeat readKeyRepeat(const Platform::InputSink& sink);

} // namespace Cavuno

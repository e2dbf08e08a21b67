/*
 * Stands in for the desktop's input and keeps two views of what it was told: an ordered list of
 * text commands and the resulting state, such as the pointer's position and the held buttons and
 * keys. Buttons and keys share record(), which updates both views together. Lock changes and
 * cancelled typing show in their fields and add no command, so a test must look for them there.
 */
#pragma once

#include "Platform/InputSink.h"
#include "Platform/PCKeyCodes.h"

#include <fmt/core.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace Testing {

/// Records commands as lines such as "move 10 20", "left down", "wheel 0 -1", "key 4 up", "text hi" and "action 0".
class FakeInputSink final : public Platform::InputSink {
public:
    bool available = true;
    std::vector<std::string> commands;
    Base::Point pointer;
    std::set<Platform::PointerButton> heldButtons;
    std::set<std::uint16_t> heldKeys;
    /// Nothing while the desktop has its own state.
    std::optional<bool> capsLock;
    std::optional<bool> numLock;
    int cancelledTypings = 0;

    // Leaves the list empty, so the next call gives just what came in between. The held buttons
    // and keys are untouched.
    [[nodiscard]] std::vector<std::string> takeCommands() { return std::exchange(commands, {}); }

    [[nodiscard]] bool isAvailable() const override { return available; }

    void movePointer(Base::Point position) override {
        pointer = position;
        commands.push_back(fmt::format("move {} {}", position.x, position.y));
    }

    void setButton(Platform::PointerButton button, bool isDown) override {
        // The names are picked by the enumerator's number, so their order must match
        // PointerButton: 0 is left, 1 right and 2 middle. at() throws for a number beyond these.
        record(std::array{"left", "right", "middle"}.at(static_cast<std::size_t>(button)), heldButtons, button, isDown);
    }

    void turnWheel(int horizontalNotches, int verticalNotches) override {
        commands.push_back(fmt::format("wheel {} {}", horizontalNotches, verticalNotches));
    }

    [[nodiscard]] bool hasKey(std::uint16_t usage) const override {
        // Asks the platform's own key table, so a test sees the same gaps in it.
        return Platform::PCKeyCodes::keyCode(usage).has_value();
    }

    void setKey(std::uint16_t usage, bool isDown) override {
        record(fmt::format("key {}", usage), heldKeys, usage, isDown);
    }

    [[nodiscard]] std::optional<RepeatTiming> repeatTiming() const override { return std::nullopt; }
    void setLock(Platform::KeyLock lock, bool isOn) override {
        (lock == Platform::KeyLock::capsLock ? capsLock : numLock) = isOn;
    }
    void restoreLocks() override {
        // Empty means that the desktop has its own state again, which differs from false, a lock
        // forced off.
        capsLock.reset();
        numLock.reset();
    }
    void typeText(std::string text) override { commands.push_back("text " + text); }
    // Text that typeText() has recorded stays in the commands.
    void cancelTyping() override { ++cancelledTypings; }

    /// What this desktop lacks.
    std::set<Platform::DesktopAction> missingActions;

    [[nodiscard]] bool offers(Platform::DesktopAction action) const override {
        return !missingActions.contains(action);
    }
    void perform(Platform::DesktopAction action) override {
        // Recorded even for an action listed as missing: offers() is where that shows.
        commands.push_back(fmt::format("action {}", static_cast<int>(action)));
    }

private:
    template <typename Control>
    void record(std::string_view name, std::set<Control>& held, Control control, bool isDown) {
        // Pressing a held control again, or releasing one that is not held, leaves the set alone
        // but still adds a line. Repeated events are therefore visible in the commands.
        if (isDown) {
            held.insert(control);
        } else {
            held.erase(control);
        }
        commands.push_back(fmt::format("{} {}", name, isDown ? "down" : "up"));
    }
};

} // namespace Testing

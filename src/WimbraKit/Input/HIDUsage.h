#pragma once

#include "WimbraKit/Protocol/InputEvents.h"

#include <optional>

namespace WimbraKit {

/// Keys are named everywhere by their usage on the USB HID keyboard page. These are the ones that rules single out.
namespace HIDUsage {

[[nodiscard]] constexpr std::uint16_t letter(char capital) {
    return static_cast<std::uint16_t>(4 + capital - 'A');
}

[[nodiscard]] constexpr std::uint16_t digit(int value) {
    return static_cast<std::uint16_t>(value == 0 ? 39 : 29 + value);
}

/// Keypad 1 to 9, 0 and its decimal point: digits under Num Lock, and otherwise cursor keys on a PC.
[[nodiscard]] constexpr bool isKeypadDigit(std::uint16_t usage) {
    return usage >= 89 && usage <= 99;
}

/// F1 to F12.
[[nodiscard]] constexpr std::uint16_t functionKey(int number) {
    return static_cast<std::uint16_t>(57 + number);
}

constexpr std::uint16_t returnKey = 40;
constexpr std::uint16_t escape = 41;
constexpr std::uint16_t backspace = 42;
constexpr std::uint16_t tab = 43;
constexpr std::uint16_t space = 44;
constexpr std::uint16_t minus = 45;
constexpr std::uint16_t equals = 46;
constexpr std::uint16_t graveAccent = 53;
constexpr std::uint16_t comma = 54;
constexpr std::uint16_t capsLock = 57;
constexpr std::uint16_t rightArrow = 79;
constexpr std::uint16_t leftArrow = 80;
constexpr std::uint16_t downArrow = 81;
constexpr std::uint16_t upArrow = 82;

// On a PC keyboard Option is Alt and Command is Super.
constexpr std::uint16_t leftControl = 224;
constexpr std::uint16_t leftShift = 225;
constexpr std::uint16_t leftOption = 226;
constexpr std::uint16_t leftCommand = 227;
constexpr std::uint16_t rightControl = 228;
constexpr std::uint16_t rightShift = 229;
constexpr std::uint16_t rightOption = 230;
constexpr std::uint16_t rightCommand = 231;

} // namespace HIDUsage

struct ModifierKey {
    Modifiers modifier;
    std::uint16_t left;
    std::uint16_t right;
};

/// In the order in which a chord presses them. Caps Lock and Function are not modifier keys in this sense.
constexpr ModifierKey modifierKeys[] = {
    {Modifiers::control, HIDUsage::leftControl, HIDUsage::rightControl},
    {Modifiers::option, HIDUsage::leftOption, HIDUsage::rightOption},
    {Modifiers::shift, HIDUsage::leftShift, HIDUsage::rightShift},
    {Modifiers::command, HIDUsage::leftCommand, HIDUsage::rightCommand},
};

/// The modifier that a key stands for; nothing when it is not a modifier key.
[[nodiscard]] constexpr std::optional<Modifiers> modifierOf(std::uint16_t hidUsage) {
    for (const ModifierKey& key : modifierKeys) {
        if (hidUsage == key.left || hidUsage == key.right) {
            return key.modifier;
        }
    }
    return std::nullopt;
}

/// The modifiers that a collection of held keys stands for.
[[nodiscard]] constexpr Modifiers modifiersOf(const auto& hidUsages) {
    Modifiers held = Modifiers::none;
    for (const std::uint16_t usage : hidUsages) {
        held |= modifierOf(usage).value_or(Modifiers::none);
    }
    return held;
}

} // namespace WimbraKit

#include "WimbraKit/Input/X11Input.h"

#include "Platform/PCKeyCodes.h"
#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Input/HIDUsage.h"

#include <algorithm>

namespace WimbraKit::X11Input {
namespace {

// Shift, Lock, Control, Mod1 (Alt) and Mod4 (Super). AltGr travels only as its key: were it named as Option, a host
// that does not hold the key would press Alt.
constexpr std::pair<std::uint32_t, Modifiers> stateBits[] = {
    {0x01, Modifiers::shift},  {0x02, Modifiers::capsLock}, {0x04, Modifiers::command},
    {0x08, Modifiers::option}, {0x40, Modifiers::control},
};

/// A key of the keypad, and the cursor key that it is without Num Lock: the symbol that it then types, and the usage of
/// the key that does the same, if any.
struct KeypadKey {
    std::uint16_t digit;
    std::uint32_t cursorSymbol;
    std::uint16_t cursorKey;
};

constexpr KeypadKey keypadKeys[] = {
    {89, 0xff9c, 77}, {90, 0xff99, 81}, {91, 0xff9b, 78}, {92, 0xff96, 80}, {93, 0xff9d, 0},  {94, 0xff98, 79},
    {95, 0xff95, 74}, {96, 0xff97, 82}, {97, 0xff9a, 75}, {98, 0xff9e, 73}, {99, 0xff9f, 76},
};

/// What the key means, or 0 for nothing. A release goes to whichever was pressed, also when Num Lock changed meanwhile.
std::uint16_t keypadMeaning(const KeypadKey& key, const KeyEvent& event, const DesktopKeyboard& keyboard) {
    const std::uint16_t meant = event.keysym == key.cursorSymbol ? key.cursorKey : key.digit;
    const std::uint16_t other = meant == key.digit ? key.cursorKey : key.digit;
    const auto isHeld = [&](std::uint16_t usage) { return usage != 0 && keyboard.held().contains(usage); };
    return !event.isDown && !isHeld(meant) && isHeld(other) ? other : meant;
}

std::vector<Message> toggleCapsLock(Modifiers before, DesktopKeyboard& keyboard) {
    const Modifiers after = before ^ Modifiers::capsLock;
    std::vector<Message> messages = keyboard.key(HIDUsage::capsLock, true, after);
    for (Message& release : keyboard.key(HIDUsage::capsLock, false, after)) {
        messages.push_back(std::move(release));
    }
    return messages;
}

} // namespace

Modifiers modifiers(std::uint32_t state) {
    Modifiers modifiers = Modifiers::none;
    for (const auto& [bit, modifier] : stateBits) {
        if (state & bit) {
            modifiers |= modifier;
        }
    }
    return modifiers;
}

std::vector<Message> key(const KeyEvent& event, DesktopKeyboard& keyboard) {
    const std::optional<std::uint16_t> physical = Platform::PCKeyCodes::hidUsage(event.keyCode);
    if (!physical || event.isAutoRepeat) {
        return {};
    }
    const Modifiers before = modifiers(event.state);
    if (physical == HIDUsage::capsLock) {
        return event.isDown ? toggleCapsLock(before, keyboard) : std::vector<Message>{};
    }
    std::uint16_t usage = swappingControlAndCommand({.code = *physical}).code;
    if (const auto* key = std::ranges::find(keypadKeys, usage, &KeypadKey::digit); key != std::end(keypadKeys)) {
        usage = keypadMeaning(*key, event, keyboard);
        if (usage == 0) {
            return {};
        }
    }
    const Modifiers own = modifierOf(usage).value_or(Modifiers::none);
    return keyboard.key(usage, event.isDown, event.isDown ? before | own : before - own);
}

std::optional<ScrollEvent> wheel(double angleX, double angleY) {
    return AppKitInput::scroll(angleX / anglePerNotch, angleY / anglePerNotch, false, AppKitInput::none,
                               AppKitInput::none);
}

} // namespace WimbraKit::X11Input

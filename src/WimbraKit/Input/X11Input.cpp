#include "WimbraKit/Input/X11Input.h"

#include "Platform/PCKeyCodes.h"
#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Input/HIDUsage.h"

namespace WimbraKit::X11Input {
namespace {

// Shift, Lock, Control, Mod1 (Alt) and Mod4 (Super). AltGr travels only as its key: were it named as Option, a host
// that does not hold the key would press Alt.
constexpr std::pair<std::uint32_t, Modifiers> stateBits[] = {
    {0x01, Modifiers::shift},  {0x02, Modifiers::capsLock}, {0x04, Modifiers::command},
    {0x08, Modifiers::option}, {0x40, Modifiers::control},
};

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
    const std::uint16_t usage = swappingControlAndCommand({.code = *physical}).code;
    const Modifiers own = modifierOf(usage).value_or(Modifiers::none);
    return keyboard.key(usage, event.isDown, event.isDown ? before | own : before - own);
}

std::optional<ScrollEvent> wheel(double angleX, double angleY) {
    return AppKitInput::scroll(angleX / anglePerNotch, angleY / anglePerNotch, false, AppKitInput::none,
                               AppKitInput::none);
}

} // namespace WimbraKit::X11Input

#include "WimbraKit/Input/DesktopKeyboard.h"

#include "WimbraKit/Input/HIDUsage.h"

namespace WimbraKit {
namespace {

constexpr std::uint16_t firstVersionWithHostOS = 14;

std::uint16_t counterpart(std::uint16_t usage) {
    switch (usage) {
    case HIDUsage::leftControl: return HIDUsage::leftCommand;
    case HIDUsage::leftCommand: return HIDUsage::leftControl;
    case HIDUsage::rightControl: return HIDUsage::rightCommand;
    case HIDUsage::rightCommand: return HIDUsage::rightControl;
    default: return usage;
    }
}

} // namespace

Messages::Key swappingControlAndCommand(Messages::Key key) {
    key.code = counterpart(key.code);
    if (contains(key.modifiers, Modifiers::control) != contains(key.modifiers, Modifiers::command)) {
        key.modifiers = key.modifiers ^ (Modifiers::control | Modifiers::command);
    }
    return key;
}

std::vector<Message> DesktopKeyboard::key(std::uint16_t hidUsage, bool isDown, Modifiers modifiers) {
    if (!hostOS) {
        return {};
    }
    Messages::Key key{hidUsage, isDown, modifiers};
    if (hostOS == HostOS::windows) {
        key = swappingControlAndCommand(key);
    }
    const bool isChange = isDown ? held_.insert(key.code).second : held_.erase(key.code) > 0;
    return isChange ? std::vector<Message>{key} : std::vector<Message>{};
}

std::vector<Message> DesktopKeyboard::releaseAll() {
    std::vector<Message> releases;
    for (const bool isModifier : {false, true}) {
        for (const std::uint16_t usage : held_) {
            if (modifierOf(usage).has_value() == isModifier) {
                releases.emplace_back(Messages::Key{usage, false, Modifiers::none});
            }
        }
    }
    reset();
    return releases;
}

Message DesktopKeyboard::swapped(Message message, std::optional<HostOS> hostOS, std::uint16_t protocolVersion) {
    auto* key = message.as<Messages::Key>();
    if (key && hostOS == HostOS::windows && protocolVersion >= firstVersionWithHostOS) {
        *key = swappingControlAndCommand(*key);
    }
    return message;
}

} // namespace WimbraKit

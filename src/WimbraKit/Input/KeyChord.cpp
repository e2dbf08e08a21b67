#include "WimbraKit/Input/KeyChord.h"

#include <fmt/core.h>

#include <algorithm>

namespace WimbraKit {
namespace {

constexpr std::pair<Modifiers, std::string_view> modifierSymbols[] = {
    {Modifiers::function, "fn "}, {Modifiers::control, "⌃"}, {Modifiers::option, "⌥"},
    {Modifiers::shift, "⇧"},      {Modifiers::command, "⌘"},
};

constexpr std::pair<std::uint16_t, std::string_view> keyNames[] = {
    {39, "0"}, {40, "↩"}, {41, "esc"}, {42, "⌫"},  {43, "⇥"}, {44, "Space"}, {45, "-"},
    {46, "="}, {47, "["}, {48, "]"},   {49, "\\"}, {51, ";"}, {52, "'"},     {53, "`"},
    {54, ","}, {55, "."}, {56, "/"},   {79, "→"},  {80, "←"}, {81, "↓"},     {82, "↑"},
};

std::string keyName(std::uint16_t key) {
    using namespace HIDUsage;
    if (key >= letter('A') && key <= letter('Z')) {
        return {static_cast<char>('A' + key - letter('A'))};
    }
    if (key >= digit(1) && key <= digit(9)) {
        return std::to_string(1 + key - digit(1));
    }
    if (key >= functionKey(1) && key <= functionKey(12)) {
        return fmt::format("F{}", 1 + key - functionKey(1));
    }
    for (const auto& [usage, name] : keyNames) {
        if (usage == key) {
            return std::string(name);
        }
    }
    return fmt::format("0x{:02X}", key);
}

} // namespace

std::vector<Message> KeyChord::messages(bool isDown) const {
    std::vector<Message> messages;
    for (const ModifierKey& modifierKey : modifierKeys) {
        if (contains(modifiers, modifierKey.modifier)) {
            messages.emplace_back(Messages::Key{modifierKey.left, isDown, modifiers});
        }
    }
    messages.emplace_back(Messages::Key{key, isDown, modifiers});
    if (!isDown) {
        std::ranges::reverse(messages);
    }
    return messages;
}

std::vector<Message> KeyChord::tap() const {
    std::vector<Message> tap = messages(true);
    std::ranges::move(messages(false), std::back_inserter(tap));
    return tap;
}

std::string KeyChord::label() const {
    std::string label;
    for (const auto& [modifier, symbol] : modifierSymbols) {
        if (contains(modifiers, modifier)) {
            label += symbol;
        }
    }
    return label + keyName(key);
}

} // namespace WimbraKit

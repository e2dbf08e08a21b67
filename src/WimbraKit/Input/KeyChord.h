#pragma once

#include "WimbraKit/Input/HIDUsage.h"
#include "WimbraKit/Protocol/Message.h"

namespace WimbraKit {

/// One key with the modifiers held with it: a shortcut, or the trigger or output of a remap.
struct KeyChord {
    /// A HID usage.
    std::uint16_t key = 0;
    Modifiers modifiers = Modifiers::none;

    static const KeyChord unlockPointer;

    /// The key messages that press or release the chord on a host, its left-hand modifier keys included.
    [[nodiscard]] std::vector<Message> messages(bool isDown) const;
    /// Pressing, then releasing.
    [[nodiscard]] std::vector<Message> tap() const;

    /// As shown to the user: "⌃⌥⌘L".
    [[nodiscard]] std::string label() const;

    auto operator<=>(const KeyChord&) const = default;
};

constexpr KeyChord KeyChord::unlockPointer{HIDUsage::letter('L'),
                                           Modifiers::control | Modifiers::option | Modifiers::command};

} // namespace WimbraKit

#pragma once

#include "WimbraKit/Input/InputSettings.h"

namespace WimbraKit {

/// Applies the user's remaps to a viewer's key events. A value; `HardwareKeyboard` owns one.
///
/// When a trigger's key goes down, its modifier keys are already held on the host. So they are released there
/// (*hidden*) and the output's are pressed in their place. Whatever is pressed is released with the key that caused it.
class KeyRemapper {
public:
    explicit KeyRemapper(std::vector<KeyRemap> remaps) : remaps(std::move(remaps)) {}

    /// May be replaced while keys are held.
    std::vector<KeyRemap> remaps;

    /// The messages for one key's change. `code` is a HID usage.
    [[nodiscard]] std::vector<Message> handle(std::uint16_t code, bool isDown, Modifiers modifiers);
    /// The releases of all that is held on the host.
    [[nodiscard]] std::vector<Message> reset();

    /// The first enabled remap that this key triggers, or null. Caps Lock plays no part.
    [[nodiscard]] const KeyRemap* remap(std::uint16_t code, Modifiers modifiers) const;
    /// The modifier keys that are down on the viewer, hidden or not.
    [[nodiscard]] const std::set<std::uint16_t>& heldModifierKeys() const { return heldModifierKeys_; }

private:
    /// The modifiers `pressed` on the host in place of a `trigger`'s.
    struct Substitution {
        Modifiers trigger = Modifiers::none;
        Modifiers pressed = Modifiers::none;

        [[nodiscard]] Modifiers applied(Modifiers modifiers) const { return (modifiers - trigger) | pressed; }
    };

    /// What was pressed for a remapped key.
    struct Translation {
        std::uint16_t key = 0;
        Substitution modifiers;
    };

    std::vector<Message> handleModifierKey(std::uint16_t code, bool isDown, Modifiers modifiers);
    std::vector<Message> keyDown(std::uint16_t code, Modifiers modifiers);
    std::vector<Message> keyUp(std::uint16_t code, Modifiers modifiers);
    std::vector<Message> translate(const KeyRemap& remap, KeyChord output, Modifiers modifiers);
    std::vector<Message> hideModifierKeys(Modifiers modifiers);
    [[nodiscard]] Modifiers outgoingModifiers(Modifiers modifiers) const;
    [[nodiscard]] bool holdsKeyOf(Modifiers modifiers) const;

    std::set<std::uint16_t> heldModifierKeys_;
    /// Already released on the host, so their own release is swallowed.
    std::set<std::uint16_t> hiddenModifierKeys_;
    /// A substitution that outlasts its key, to keep the app switcher open while the trigger's modifiers are held.
    std::optional<Substitution> anchor_;
    std::map<std::uint16_t, Translation> translations_;
    /// Keys that became an action, which has no release.
    std::set<std::uint16_t> actionKeys_;
    /// Keys that are down on the host as themselves. A remapped key that repeats is here as well.
    std::set<std::uint16_t> plainKeys_;
};

} // namespace WimbraKit

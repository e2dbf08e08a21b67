#pragma once

#include "WimbraKit/Input/DeadKeyComposer.h"
#include "WimbraKit/Input/KeyRemapper.h"

namespace WimbraKit {

/// Turns the events of a keyboard attached to a touch viewer into messages for the host. A value, owned by the viewer.
///
/// Around the remapper it adds typing as text, the chords that the device keeps or delivers as commands, and one chord
/// that the viewer catches itself. Modifier keys that may still become that chord are held back from the host.
class HardwareKeyboard {
public:
    explicit HardwareKeyboard(InputSettings settings) : settings_(std::move(settings)), remapper_(settings_.remaps) {}

    /// Printable keys go out as text.
    bool typesText = false;
    /// The chord to catch. Catching it clears it.
    std::optional<KeyChord> localChord;

    [[nodiscard]] const InputSettings& settings() const { return settings_; }
    /// Keys that are held are still released as they were pressed.
    void setSettings(InputSettings settings);

    /// `characters` is what the key types, and `baseCharacters` what it types without modifiers. `stripModifiers` are
    /// those latched on the screen.
    [[nodiscard]] std::vector<Message> press(std::uint16_t code, bool isDown, Modifiers modifiers,
                                             std::string_view characters = {}, std::string_view baseCharacters = {},
                                             Modifiers stripModifiers = Modifiers::none);
    /// Taps a chord that the device delivered as a command. Should its key press arrive as well, that is dropped.
    [[nodiscard]] std::vector<Message> command(KeyChord chord);

    [[nodiscard]] std::vector<Message> sendWaitingModifiers();
    /// Sends the held-back modifiers, which may be meant for a drag, unless they are all that the local chord needs.
    [[nodiscard]] std::vector<Message> pointerMoved();
    /// The local chord, once, after it was pressed.
    [[nodiscard]] std::optional<KeyChord> takeLocalChord();

    /// The releases of all that is held on the host. `typesText` and `localChord` stay.
    [[nodiscard]] std::vector<Message> reset();

    /// The chords that the viewer must claim from its device as commands.
    [[nodiscard]] std::vector<KeyChord> commandChords() const;

    /// `characters`, if this key would type them as text. They are empty for a dead key.
    [[nodiscard]] static std::optional<std::string> typedText(std::uint16_t code, Modifiers modifiers,
                                                              std::string_view characters);

private:
    struct WaitingModifier {
        std::uint16_t code;
        Modifiers modifiers;
    };

    std::vector<Message> pressModifierKey(std::uint16_t code, bool isDown, Modifiers modifiers);
    std::vector<Message> keyUp(std::uint16_t code, Modifiers modifiers);
    /// Answers whether the chord is not for the host, or has reached it already.
    bool intercept(KeyChord chord);
    [[nodiscard]] bool isText(std::uint16_t code, Modifiers modifiers, std::string_view characters,
                              Modifiers stripModifiers) const;

    InputSettings settings_;
    KeyRemapper remapper_;
    /// Keys whose press went to the remapper. The release of any other is swallowed.
    std::set<std::uint16_t> pressedKeys_;
    std::map<std::uint16_t, Modifiers> commandKeys_;
    DeadKeyComposer deadKeys_;
    std::vector<WaitingModifier> waitingModifiers_;
    /// The waiting keys did become the local chord, so the host is not to hear of them.
    bool waitingMadeLocalChord_ = false;
    std::optional<KeyChord> pressedLocalChord_;
};

} // namespace WimbraKit

#include "WimbraKit/Input/HardwareKeyboard.h"

#include "Base/ScalarCategory.h"
#include "Base/Text.h"
#include "WimbraKit/Input/MessageList.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

using enum Modifiers;

constexpr std::uint16_t slashKey = 56;
/// Beside the left Shift key of an ISO keyboard.
constexpr std::uint16_t isoKey = 100;

struct KeyRange {
    std::uint16_t first;
    std::uint16_t last;
};

/// Letters, digits, Space and punctuation.
constexpr KeyRange typingKeys[] = {
    {HIDUsage::letter('A'), HIDUsage::digit(0)},
    {HIDUsage::space, slashKey},
    {isoKey, isoKey},
};

bool isTypingKey(std::uint16_t code) {
    return std::ranges::any_of(typingKeys, [code](KeyRange keys) { return code >= keys.first && code <= keys.last; });
}

bool isPrintable(char32_t scalar) {
    return !Base::isControl(scalar) && !Base::isPrivateUse(scalar) && !Base::isFormat(scalar);
}

/// The modifiers by which chords are told apart.
Modifiers keyMatching(Modifiers modifiers) {
    return modifiers - (capsLock | function);
}

} // namespace

void HardwareKeyboard::setSettings(InputSettings settings) {
    settings_ = std::move(settings);
    remapper_.remaps = settings_.remaps;
}

std::vector<Message> HardwareKeyboard::press(std::uint16_t code, bool isDown, Modifiers modifiers,
                                             std::string_view characters, std::string_view baseCharacters,
                                             Modifiers stripModifiers) {
    if (modifierOf(code)) {
        return pressModifierKey(code, isDown, modifiers);
    }
    if (!isDown) {
        return keyUp(code, modifiers);
    }
    if (intercept({code, keyMatching(modifiers)})) {
        return {};
    }

    std::vector<Message> messages = sendWaitingModifiers();
    if (!isText(code, modifiers, characters, stripModifiers)) {
        pressedKeys_.insert(code);
        append(messages, remapper_.handle(code, true, modifiers));
    } else if (std::string text = deadKeys_.compose(characters, baseCharacters); !text.empty()) {
        messages.emplace_back(Messages::Text{std::move(text)});
    }
    return messages;
}

std::vector<Message> HardwareKeyboard::command(KeyChord chord) {
    if (pressedKeys_.contains(chord.key)) {
        return {};
    }
    commandKeys_[chord.key] = chord.modifiers;
    std::vector<Message> messages = sendWaitingModifiers();
    append(messages, remapper_.handle(chord.key, true, chord.modifiers));
    append(messages, remapper_.handle(chord.key, false, chord.modifiers));
    return messages;
}

std::vector<Message> HardwareKeyboard::sendWaitingModifiers() {
    waitingMadeLocalChord_ = false;
    std::vector<Message> messages;
    for (const auto& [code, modifiers] : std::exchange(waitingModifiers_, {})) {
        append(messages, remapper_.handle(code, true, modifiers));
    }
    return messages;
}

std::vector<Message> HardwareKeyboard::pointerMoved() {
    Modifiers waiting = none;
    for (const auto& [code, modifiers] : waitingModifiers_) {
        waiting |= modifiers | *modifierOf(code);
    }
    const bool lacksOnlyItsKey = localChord && contains(waiting, localChord->modifiers);
    return waitingMadeLocalChord_ || lacksOnlyItsKey ? std::vector<Message>() : sendWaitingModifiers();
}

std::optional<KeyChord> HardwareKeyboard::takeLocalChord() {
    return std::exchange(pressedLocalChord_, std::nullopt);
}

std::vector<Message> HardwareKeyboard::reset() {
    pressedKeys_.clear();
    commandKeys_.clear();
    deadKeys_ = {};
    waitingModifiers_.clear();
    waitingMadeLocalChord_ = false;
    pressedLocalChord_.reset();
    return remapper_.reset();
}

std::vector<KeyChord> HardwareKeyboard::commandChords() const {
    std::vector<KeyChord> chords = InputSettings::capturedShortcuts();
    std::erase_if(chords, [&](KeyChord chord) { return !settings_.sendsToMac(chord); });
    return chords;
}

std::optional<std::string> HardwareKeyboard::typedText(std::uint16_t code, Modifiers modifiers,
                                                       std::string_view characters) {
    const bool isShortcut = (modifiers & (control | Modifiers::command | function)) != none;
    if (isShortcut || !isTypingKey(code) || !std::ranges::all_of(Base::scalars(characters), isPrintable)) {
        return std::nullopt;
    }
    return std::string(characters);
}

std::vector<Message> HardwareKeyboard::pressModifierKey(std::uint16_t code, bool isDown, Modifiers modifiers) {
    // A key that the host already holds must not wait, or its release could be swallowed with the chord.
    if (isDown && localChord && contains(localChord->modifiers, *modifierOf(code) | keyMatching(modifiers)) &&
        !remapper_.heldModifierKeys().contains(code)) {
        waitingModifiers_.push_back({code, modifiers});
        return {};
    }
    const auto isThisKey = [&](const WaitingModifier& waiting) { return waiting.code == code; };
    if (!isDown && waitingMadeLocalChord_ && std::erase_if(waitingModifiers_, isThisKey) > 0) {
        waitingMadeLocalChord_ = !waitingModifiers_.empty();
        return {};
    }
    std::vector<Message> messages = sendWaitingModifiers();
    append(messages, remapper_.handle(code, isDown, modifiers));
    return messages;
}

std::vector<Message> HardwareKeyboard::keyUp(std::uint16_t code, Modifiers modifiers) {
    commandKeys_.erase(code);
    return pressedKeys_.erase(code) > 0 ? remapper_.handle(code, false, modifiers) : std::vector<Message>();
}

bool HardwareKeyboard::intercept(KeyChord chord) {
    if (const auto played = commandKeys_.find(chord.key); played != commandKeys_.end()) {
        if (played->second == chord.modifiers) {
            return true;
        }
        commandKeys_.erase(played);
    }
    if (localChord == chord) {
        pressedLocalChord_ = std::exchange(localChord, std::nullopt);
        waitingMadeLocalChord_ = !waitingModifiers_.empty();
        return true;
    }
    return !settings_.sendsToMac(chord) && std::ranges::count(InputSettings::capturedShortcuts(), chord) > 0;
}

bool HardwareKeyboard::isText(std::uint16_t code, Modifiers modifiers, std::string_view characters,
                              Modifiers stripModifiers) const {
    const bool isLatchedShortcut = (stripModifiers & (control | option | Modifiers::command)) != none;
    return typesText && !isLatchedShortcut && !remapper_.remap(code, modifiers) &&
           typedText(code, modifiers, characters);
}

} // namespace WimbraKit

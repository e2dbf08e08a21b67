#include "WimbraKit/Input/KeyRemapper.h"

#include "WimbraKit/Input/MessageList.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

/// The chord's keys, in messages that name `carried`, which may be more or less than the chord presses.
std::vector<Message> play(KeyChord chord, bool isDown, Modifiers carried) {
    std::vector<Message> messages = chord.messages(isDown);
    for (Message& message : messages) {
        std::get<Messages::Key>(message).modifiers = carried;
    }
    return messages;
}

std::vector<Message> releaseModifierKeys(Modifiers pressed, Modifiers carried) {
    std::vector<Message> messages;
    for (auto key = std::rbegin(modifierKeys); key != std::rend(modifierKeys); ++key) {
        if (contains(pressed, key->modifier)) {
            messages.emplace_back(Messages::Key{key->left, false, carried});
        }
    }
    return messages;
}

} // namespace

std::vector<Message> KeyRemapper::handle(std::uint16_t code, bool isDown, Modifiers modifiers) {
    if (modifierOf(code)) {
        return handleModifierKey(code, isDown, modifiers);
    }
    return isDown ? keyDown(code, modifiers) : keyUp(code, modifiers);
}

std::vector<Message> KeyRemapper::reset() {
    std::vector<Message> messages;
    for (const std::uint16_t code : plainKeys_) {
        messages.emplace_back(Messages::Key{code, false, Modifiers::none});
    }
    for (const auto& [code, translation] : translations_) {
        append(messages, play({translation.key, translation.modifiers.pressed}, false, Modifiers::none));
    }
    if (anchor_) {
        append(messages, releaseModifierKeys(anchor_->pressed, Modifiers::none));
    }
    for (const std::uint16_t code : heldModifierKeys_) {
        if (!hiddenModifierKeys_.contains(code)) {
            messages.emplace_back(Messages::Key{code, false, Modifiers::none});
        }
    }
    *this = KeyRemapper(std::move(remaps));
    return messages;
}

const KeyRemap* KeyRemapper::remap(std::uint16_t code, Modifiers modifiers) const {
    const KeyChord pressed{code, modifiers - Modifiers::capsLock};
    const auto found =
        std::ranges::find_if(remaps, [&](const KeyRemap& each) { return each.isEnabled && each.trigger == pressed; });
    return found == remaps.end() ? nullptr : &*found;
}

std::vector<Message> KeyRemapper::handleModifierKey(std::uint16_t code, bool isDown, Modifiers modifiers) {
    // Also for a second press, which puts the key down on the host again.
    const bool wasHidden = hiddenModifierKeys_.erase(code) > 0;
    if (isDown) {
        heldModifierKeys_.insert(code);
        return {Messages::Key{code, true, outgoingModifiers(modifiers)}};
    }

    heldModifierKeys_.erase(code);
    std::vector<Message> messages;
    if (!wasHidden) {
        messages.emplace_back(Messages::Key{code, false, outgoingModifiers(modifiers)});
    }
    if (anchor_ && !holdsKeyOf(anchor_->trigger)) {
        const Modifiers pressed = std::exchange(anchor_, std::nullopt)->pressed;
        append(messages, releaseModifierKeys(pressed, outgoingModifiers(modifiers)));
    }
    return messages;
}

std::vector<Message> KeyRemapper::keyDown(std::uint16_t code, Modifiers modifiers) {
    const bool isExempt = anchor_ || translations_.contains(code) || actionKeys_.contains(code);
    const KeyRemap* match = isExempt ? nullptr : remap(code, modifiers);
    if (!match) {
        plainKeys_.insert(code);
        return {Messages::Key{code, true, outgoingModifiers(modifiers)}};
    }
    if (const std::optional<KeyChord> output = match->output.chord()) {
        return translate(*match, *output, modifiers);
    }
    actionKeys_.insert(code);
    return {Messages::Action{std::get<RemoteAction>(match->output)}};
}

std::vector<Message> KeyRemapper::keyUp(std::uint16_t code, Modifiers modifiers) {
    const Modifiers outgoing = outgoingModifiers(modifiers);
    const bool wasAction = actionKeys_.erase(code) > 0;
    const bool wasPlain = plainKeys_.erase(code) > 0;
    const auto translated = translations_.extract(code);

    std::vector<Message> messages;
    if (wasPlain || (!wasAction && !translated)) {
        messages.emplace_back(Messages::Key{code, false, outgoing});
    }
    if (translated) {
        const auto& [key, substitution] = translated.mapped();
        append(messages, play({key, substitution.pressed}, false, substitution.applied(outgoing)));
    }
    return messages;
}

std::vector<Message> KeyRemapper::translate(const KeyRemap& remap, KeyChord output, Modifiers modifiers) {
    std::vector<Message> messages = hideModifierKeys(modifiers);
    const Modifiers extra = outgoingModifiers(modifiers) - remap.trigger.modifiers;
    const Substitution substitution{remap.trigger.modifiers, output.modifiers - extra};

    // Only the release of a modifier key ends an anchor, so a trigger without one gets an ordinary chord.
    if (remap.output.holdsModifiers() && holdsKeyOf(substitution.trigger)) {
        anchor_ = substitution;
        translations_[remap.trigger.key] = {output.key, {}};
    } else {
        translations_[remap.trigger.key] = {output.key, substitution};
    }
    append(messages, play({output.key, substitution.pressed}, true, extra | output.modifiers));
    return messages;
}

std::vector<Message> KeyRemapper::hideModifierKeys(Modifiers modifiers) {
    std::vector<Message> messages;
    for (const std::uint16_t code : heldModifierKeys_) {
        if (contains(modifiers, *modifierOf(code)) && hiddenModifierKeys_.insert(code).second) {
            messages.emplace_back(Messages::Key{code, false, outgoingModifiers(modifiers)});
        }
    }
    return messages;
}

Modifiers KeyRemapper::outgoingModifiers(Modifiers modifiers) const {
    const Modifiers visible = modifiers - modifiersOf(hiddenModifierKeys_);
    return anchor_ ? anchor_->applied(visible) : visible;
}

bool KeyRemapper::holdsKeyOf(Modifiers modifiers) const {
    return (modifiersOf(heldModifierKeys_) & modifiers) != Modifiers::none;
}

} // namespace WimbraKit

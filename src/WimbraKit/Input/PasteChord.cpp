#include "WimbraKit/Input/PasteChord.h"

namespace WimbraKit {

bool PasteChord::isPaste(const Message& message) {
    const auto* key = message.as<Messages::Key>();
    if (!key) {
        return false;
    }
    if (!key->isDown) {
        held_.erase(key->code);
        return false;
    }
    if (modifierOf(key->code)) {
        held_.insert(key->code);
    }
    const Modifiers deciding = Modifiers::command | Modifiers::control | Modifiers::option;
    return key->code == vKey && ((key->modifiers | modifiersOf(held_)) & deciding) == Modifiers::command;
}

} // namespace WimbraKit

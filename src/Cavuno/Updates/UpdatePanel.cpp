/*
 * Words the panel's title and matches window identifiers to scenes.
 */
#include "Cavuno/Updates/UpdatePanel.h"

#include "Base/Strings.h"

namespace Cavuno {

std::string UpdatePanelNotice::title() const {
    return isUpdate() ? Base::localized("Version {} is available", std::get<Update>(content).version)
                      : Base::localized("What's new in version {}", std::get<WhatsNew>(content).version);
}

bool identifiesScene(std::string_view identifier, std::string_view scene) {
    // For the scene "pair", both "pair" and "pair-2" match but "pairing" does not. Comparing the
    // sizes first keeps the index within the identifier.
    return identifier.starts_with(scene) && (identifier.size() == scene.size() || identifier[scene.size()] == '-');
}

bool isOnboardingWindow(std::string_view identifier) {
    return identifiesScene(identifier, "pair") || identifiesScene(identifier, "permissions");
}

} // namespace Cavuno

#include "WimbraKit/Presentation/HostPermissions.h"

#include "Base/Strings.h"
#include "Base/Text.h"

#include <algorithm>

namespace WimbraKit {
namespace {

struct Description {
    std::string_view title;
    std::string_view reason;
    std::string_view symbol;
    std::string_view pane;
};

const Description& describe(HostPermission permission) {
    static constexpr std::array<Description, allHostPermissions.size()> descriptions{{
        {"Screen Recording", "Needed to show this Mac on your other devices.", "record.circle", "ScreenCapture"},
        {"Accessibility", "Needed to control the mouse and keyboard.", "hand.raised", "Accessibility"},
        {"Local Network", "So your devices can find this Mac on your home network.", "network", "LocalNetwork"},
    }};
    return descriptions.at(static_cast<std::size_t>(permission));
}

} // namespace

std::string title(HostPermission permission) {
    return std::string(Base::wording(describe(permission).title));
}

std::string reason(HostPermission permission) {
    return std::string(Base::wording(describe(permission).reason));
}

std::string_view symbol(HostPermission permission) {
    return describe(permission).symbol;
}

bool isRequired(HostPermission permission) {
    return permission != HostPermission::localNetwork;
}

std::string settingsURL(HostPermission permission) {
    return fmt::format("x-apple.systempreferences:com.apple.preference.security?Privacy_{}", describe(permission).pane);
}

std::optional<bool> HostPermissions::isGranted(HostPermission permission) const {
    switch (permission) {
    case HostPermission::screenRecording: return screenRecording;
    case HostPermission::accessibility: return accessibility;
    case HostPermission::localNetwork: break;
    }
    return localNetwork;
}

std::vector<HostPermission> HostPermissions::missing() const {
    std::vector<HostPermission> result;
    std::copy_if(allHostPermissions.begin(), allHostPermissions.end(), std::back_inserter(result),
                 [this](HostPermission permission) { return isGranted(permission) == false; });
    return result;
}

int HostPermissions::grantedCount() const {
    return static_cast<int>(std::count_if(allHostPermissions.begin(), allHostPermissions.end(),
                                          [this](HostPermission permission) { return isGranted(permission) == true; }));
}

std::string HostPermissions::progressText() const {
    return Base::localized("{} of {}", grantedCount(), allHostPermissions.size());
}

std::string HostPermissions::summary() const {
    std::vector<std::string> titles;
    for (const HostPermission permission : missing()) {
        titles.push_back(title(permission));
    }
    switch (titles.size()) {
    case 0: return Base::localized("All set");
    case 1: return Base::localized("Missing {}", titles.front());
    default: return Base::localized("permissions.missing.many {}", Base::joinedAsList(titles));
    }
}

} // namespace WimbraKit

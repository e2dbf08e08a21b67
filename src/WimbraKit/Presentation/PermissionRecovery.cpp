/*
 * Tracks the attempts to grant a permission: opening the settings marks it pending, becoming
 * active again turns that into a visit, and a relaunch is remembered in the defaults. These facts
 * decide which hint is offered, until `update` clears them.
 */
#include "WimbraKit/Presentation/PermissionRecovery.h"

#include <utility>

namespace WimbraKit {
namespace {

constexpr std::string_view relaunchedKey = "relaunchedForPermissions";

} // namespace

PermissionRecovery PermissionRecovery::load(const Platform::UserDefaults& defaults) {
    return {.relaunchedToApply = defaults.get<bool>(relaunchedKey).value_or(false)};
}

// Writes the defaults alone; a value already loaded keeps its `relaunchedToApply`.
void PermissionRecovery::markRelaunched(Platform::UserDefaults& defaults) {
    defaults.set(relaunchedKey, true);
}

void PermissionRecovery::becameActive() {
    // The exchange empties the pending set as it is merged, so one trip is not taken over twice.
    visitedSettings.merge(std::exchange(pendingSettings, {}));
}

void PermissionRecovery::update(const HostPermissions& permissions, Platform::UserDefaults& defaults) {
    // The comparison spares the defaults a removal when there is nothing to forget.
    if (permissions.canContinue() && *this != PermissionRecovery{}) {
        *this = {};
        defaults.remove(relaunchedKey);
    }
}

bool PermissionRecovery::offersReopen(HostPermission permission, std::optional<bool> granted) {
    // An empty `granted` does not equal false, so an unknown state is not treated as a refusal.
    return permission == HostPermission::screenRecording && granted == false;
}

bool PermissionRecovery::suggestsReAdding(HostPermission permission, std::optional<bool> granted) const {
    if (granted != false || !isRequired(permission)) {
        return false;
    }
    // After a relaunch this holds for a required permission of either kind of history; a settings
    // visit alone is enough just for accessibility.
    return relaunchedToApply || (permission == HostPermission::accessibility && visitedSettings.contains(permission));
}

} // namespace WimbraKit

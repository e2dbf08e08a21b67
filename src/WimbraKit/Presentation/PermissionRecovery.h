#pragma once

#include "Platform/UserDefaults.h"
#include "WimbraKit/Presentation/HostPermissions.h"

#include <set>

namespace WimbraKit {

/// What the user has already tried in order to grant a missing permission, so that the next hint can go a step further.
struct PermissionRecovery {
    /// The user was sent to grant these and has not come back yet.
    std::set<HostPermission> pendingSettings;
    std::set<HostPermission> visitedSettings;
    bool relaunchedToApply = false;

    /// Only `relaunchedToApply` survives a restart.
    [[nodiscard]] static PermissionRecovery load(const Platform::UserDefaults& defaults);
    static void markRelaunched(Platform::UserDefaults& defaults);

    void openedSettings(HostPermission permission) { pendingSettings.insert(permission); }
    void becameActive();

    /// Forgets everything once the required permissions are granted.
    void update(const HostPermissions& permissions, Platform::UserDefaults& defaults);

    [[nodiscard]] static bool offersReopen(HostPermission permission, std::optional<bool> granted);
    [[nodiscard]] bool suggestsReAdding(HostPermission permission, std::optional<bool> granted) const;

    bool operator==(const PermissionRecovery&) const = default;
};

} // namespace WimbraKit

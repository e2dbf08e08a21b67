#pragma once

#include "Cavuno/Views/Style/Window.h"
#include "WimbraKit/Presentation/HostPermissions.h"

namespace Cavuno {

class HostModel;

/// Shows which of the things that sharing needs the system allows, and helps with those it does not. Main thread only.
class PermissionsView final : public Style::Window {
public:
    explicit PermissionsView(HostModel& model);
};

/// Linux has no settings pane that grants a permission. This says what the user can do instead.
void explainPermission(WimbraKit::HostPermission permission);

} // namespace Cavuno

#pragma once

#include "Cavuno/Views/Computers/HostControls.h"
#include "WimbraKit/Presentation/HostLayout.h"

namespace Cavuno {

/// One paired computer as a card, a row or a tile. It follows `read`, which gives nothing once the computer is gone.
/// Assistive technology sees one button, with the menu's commands as named actions. Main thread only.
QWidget* hostItemView(WimbraKit::HostLayout form, std::function<std::optional<WimbraKit::HostItem>()> read,
                      const HostActions& actions);

} // namespace Cavuno

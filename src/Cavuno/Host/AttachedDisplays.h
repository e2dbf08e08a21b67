#pragma once

#include "Platform/Displays.h"
#include "WimbraKit/Protocol/Records.h"

#include <set>

// The computer's displays as the host tells viewers of them. Main thread only.
namespace Cavuno {

[[nodiscard]] WimbraKit::DisplayInfo displayInfo(const Platform::Display& display);

/// In the system's order.
[[nodiscard]] std::vector<WimbraKit::DisplayInfo> screenList(const Platform::Displays& displays);
[[nodiscard]] std::set<std::uint32_t> screenDisplayIDs(const Platform::Displays& displays);

/// A display that has only left the list, as one that now mirrors another has, is not gone.
[[nodiscard]] bool isDisplayGone(const Platform::Displays& displays, std::uint32_t id,
                                 const std::set<std::uint32_t>& displayIDs);

} // namespace Cavuno

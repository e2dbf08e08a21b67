#pragma once

#include "WimbraKit/Protocol/Records.h"

// How a host's display is written, and how a screen reader says it.
namespace WimbraKit {

/// "2560×1440".
[[nodiscard]] std::string resolutionText(const DisplayInfo& display);
/// "2560 by 1440".
[[nodiscard]] std::string spokenResolution(const DisplayInfo& display);
/// "27 inch Studio display" for the name `27″ Studio`.
[[nodiscard]] std::string spokenName(const DisplayInfo& display);

} // namespace WimbraKit

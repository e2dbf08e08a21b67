#pragma once

#include "WimbraKit/Pairing/ApprovedDevices.h"

// How a trusted viewer is shown in the host's lists.
namespace WimbraKit {

/// A guess from the name: a phone, or else a tablet.
[[nodiscard]] std::string_view symbol(const ApprovedDevice& device);

/// "Seen 5m ago".
[[nodiscard]] std::string statusText(const ApprovedDevice& device, bool isConnected, Base::Date now);
/// "Seen 5 minutes ago".
[[nodiscard]] std::string spokenStatus(const ApprovedDevice& device, bool isConnected, Base::Date now);

} // namespace WimbraKit

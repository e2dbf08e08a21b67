#pragma once

#include "Base/Clock.h"
#include "WimbraKit/Session/Transport.h"
#include "WimbraKit/Support/PlatformName.h"

namespace WimbraKit {

/// The stages of a first connection, in order.
enum class ConnectStep { reach, secure, approve, video };
constexpr std::array allConnectSteps{ConnectStep::reach, ConnectStep::secure, ConnectStep::approve, ConnectStep::video};

[[nodiscard]] std::optional<ConnectStep> connectStep(int rawValue);

/// The enumerator's name, for diagnostics.
[[nodiscard]] std::string_view name(ConnectStep step);

[[nodiscard]] std::chrono::seconds timeout(ConnectStep step, Transport route);
[[nodiscard]] std::string title(ConnectStep step);
/// The hint for when the step takes long.
[[nodiscard]] std::string help(ConnectStep step, std::optional<PlatformName> host);

} // namespace WimbraKit

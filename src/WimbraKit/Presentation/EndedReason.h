#pragma once

#include "WimbraKit/Session/ConnectFailure.h"

namespace WimbraKit {

/// What a desktop viewer says about a session that has failed. `byCode` says that it was pairing by code comparison.
[[nodiscard]] std::string endedReason(const ConnectFailure& failure, std::string_view hostName, bool byCode);

} // namespace WimbraKit

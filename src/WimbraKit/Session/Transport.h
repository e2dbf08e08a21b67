#pragma once

#include "Base/UUID.h"

#include <set>

namespace WimbraKit {

/// The route of a session: the local network, or the internet, directly or through a relay.
enum class Transport { lan, quon };

/// The video bit rate, in bits per second, with which a session on that route starts.
[[nodiscard]] int defaultBitRate(Transport transport);
[[nodiscard]] std::string routeTitle(Transport transport);

/// The local network wherever the host is seen on it; otherwise the internet, if that is allowed.
[[nodiscard]] std::optional<Transport> selectTransport(const Base::UUID& hostID, const std::set<Base::UUID>& lanVisible,
                                                       bool remoteAccess);

} // namespace WimbraKit

/*
 * Chooses the route to a host and gives the starting bit rate and title that go with a route.
 */
#include "WimbraKit/Session/Transport.h"

#include "Base/Strings.h"

namespace WimbraKit {

int defaultBitRate(Transport transport) {
    return transport == Transport::lan ? 15'000'000 : 8'000'000;
}

std::string routeTitle(Transport transport) {
    return transport == Transport::lan ? Base::localized("Local network") : Base::localized("Over the internet");
}

std::optional<Transport> selectTransport(const Base::UUID& hostID, const std::set<Base::UUID>& lanVisible,
                                         bool remoteAccess) {
    // Checked first, so a visible host is reached locally even when remote access is on. Remote
    // access matters only for a host that is not seen; if it is off too, there is no route.
    if (lanVisible.contains(hostID)) {
        return Transport::lan;
    }
    return remoteAccess ? std::optional(Transport::quon) : std::nullopt;
}

} // namespace WimbraKit

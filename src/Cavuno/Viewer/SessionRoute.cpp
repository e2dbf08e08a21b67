/*
 * Joins the transport and the connection's path into one route: without a transport there is none,
 * and on the local network the path does not count.
 */
#include "Cavuno/Viewer/SessionRoute.h"

namespace Cavuno {

std::optional<SessionRoute> sessionRoute(std::optional<WimbraKit::Transport> transport,
                                         std::optional<GlissarkNet::PathKind> path) {
    if (!transport) {
        return std::nullopt;
    }
    if (transport == WimbraKit::Transport::lan) {
        return SessionRoute::local;
    }
    if (path == GlissarkNet::PathKind::direct) {
        return SessionRoute::direct;
    }
    return path == GlissarkNet::PathKind::relay ? SessionRoute::relay : SessionRoute::remote;
}

std::string_view name(SessionRoute route) {
    // In the order of the enumerators, whose values are the indices: `relay` is 2 and gives
    // "relay".
    constexpr std::string_view names[] = {"local", "direct", "relay", "remote"};
    return names[static_cast<int>(route)];
}

} // namespace Cavuno

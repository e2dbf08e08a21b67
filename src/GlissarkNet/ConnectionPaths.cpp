/*
 * Reads a stored list of path snapshots to tell how a peer is reached, whether it counts as local
 * and at which address. Except in the report, the first selected path is looked at first. kind()
 * guards the rest: scope() and remoteIP() dereference selected() only after kind() has answered
 * direct, which it cannot do when no path is selected.
 */
#include "GlissarkNet/ConnectionPaths.h"

#include "Base/Text.h"
#include "GlissarkNet/NormalizedIP.h"
#include "Quon/SocketAddress.h"

#include <fmt/core.h>

#include <algorithm>

namespace GlissarkNet {
namespace {

std::string_view label(const Quon::PathSnapshot& path) {
    if (path.isRelay) {
        return "relay";
    }
    return path.isIp ? "ip" : "other";
}

} // namespace

// A path marked both as relay and as IP counts as relay, because that is tested first.
PathKind ConnectionPaths::kind() const {
    const Quon::PathSnapshot* path = selected();
    if (path && path->isRelay) {
        return PathKind::relay;
    }
    return path && path->isIp ? PathKind::direct : PathKind::unknown;
}

WimbraKit::NetworkScope ConnectionPaths::scope(const Platform::NetworkInterfaces& interfaces) const {
    if (kind() != PathKind::direct) {
        return WimbraKit::NetworkScope::remote;
    }
    return WimbraKit::networkScopeOf(selected()->remoteAddress, WimbraKit::LocalSubnet::current(interfaces));
}

std::optional<std::string> ConnectionPaths::remoteIP() const {
    return kind() == PathKind::direct ? std::optional(normalizedIP(selected()->remoteAddress)) : std::nullopt;
}

std::optional<std::string> ConnectionPaths::directAddress() const {
    const auto isDirect = [](const Quon::PathSnapshot& path) { return path.isIp && !path.isRelay; };
    const Quon::PathSnapshot* path = kind() == PathKind::direct ? selected() : nullptr;
    // The search runs in any case, but its result is used only without a selected direct path.
    // With a selected relay and an idle direct path, the idle one gives the address.
    if (const auto other = std::ranges::find_if(paths_, isDirect); !path && other != paths_.end()) {
        path = &*other;
    }
    // Text that does not parse gives nothing; no further path is tried.
    const auto address = path ? Quon::SocketAddress::parse(path->remoteAddress) : std::nullopt;
    return address ? std::optional(address->text()) : std::nullopt;
}

std::string ConnectionPaths::report() const {
    std::vector<std::string> entries;
    for (const Quon::PathSnapshot& path : paths_) {
        entries.push_back(fmt::format("{}{} {}", path.isSelected ? "*" : "", label(path), path.remoteAddress));
    }
    return entries.empty() ? "no paths" : Base::joined(entries, ", ");
}

const Quon::PathSnapshot* ConnectionPaths::selected() const {
    const auto found = std::ranges::find_if(paths_, &Quon::PathSnapshot::isSelected);
    return found == paths_.end() ? nullptr : &*found;
}

} // namespace GlissarkNet

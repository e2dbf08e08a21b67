/*
 * Combines a host's address, extra hints and the network's relay settings into the candidates for
 * a dial. Hints join the direct addresses first, so a local-only dial filters them like the host's
 * own. Such a dial gets one candidate without a relay; otherwise there is one for each relay
 * option, all with the same node and direct addresses.
 */
#include "GlissarkNet/DialAddresses.h"

#include "GlissarkNet/GlissarkNode.h"

namespace GlissarkNet {
namespace {

using RelayOptions = std::vector<std::optional<std::string>>;

std::string_view withoutTrailingSlash(std::string_view url) {
    return url.ends_with('/') ? url.substr(0, url.size() - 1) : url;
}

/// The host's home relay comes first, but only when it is one of ours: a ticket cannot send us to another.
RelayOptions ownRelaysInOrder(const std::vector<std::string>& ownRelays, const std::optional<std::string>& homeRelay) {
    RelayOptions options(ownRelays.begin(), ownRelays.end());
    // One trailing slash makes no difference. `homeRelay` is dereferenced here, so it must be
    // tested before this is called.
    const auto isHome = [&](const auto& url) { return withoutTrailingSlash(*url) == withoutTrailingSlash(*homeRelay); };
    // With own relays a, b and c and the home relay "b/", the result is "b/", a, c: the match is
    // removed and the host's spelling goes in front.
    if (homeRelay && std::erase_if(options, isHome) > 0) {
        options.insert(options.begin(), homeRelay);
    }
    return options;
}

RelayOptions relayOptions(const GlissarkNetwork& network, const std::optional<std::string>& homeRelay) {
    if (!network.relayURLs().empty()) {
        return ownRelaysInOrder(network.relayURLs(), homeRelay);
    }
    // Always one entry, even if it is empty: the caller makes one candidate for each entry, and an
    // empty one still carries the direct addresses.
    return {network.usesRelays() ? homeRelay : std::nullopt};
}

Quon::EndpointAddress onThisNetwork(Quon::EndpointAddress host, const std::vector<WimbraKit::LocalSubnet>& subnets) {
    host.relayUrl.reset();
    std::erase_if(host.directAddresses, [&](const Quon::SocketAddress& address) {
        return WimbraKit::networkScopeOf(address.text(), subnets) != WimbraKit::NetworkScope::lan;
    });
    // With the relay already gone, an empty list would leave nothing to dial.
    if (host.directAddresses.empty()) {
        throw GlissarkNode::NotOnThisNetwork();
    }
    return host;
}

} // namespace

std::vector<Quon::EndpointAddress> dialAddresses(Quon::EndpointAddress host, std::span<const std::string> hints,
                                                 bool localOnly, const GlissarkNetwork& network,
                                                 const Platform::NetworkInterfaces& interfaces) {
    for (const std::string& hint : hints) {
        if (const auto address = Quon::SocketAddress::parse(hint)) {
            host.directAddresses.push_back(*address);
        }
    }
    if (localOnly) {
        return {onThisNetwork(std::move(host), WimbraKit::LocalSubnet::current(interfaces))};
    }
    std::vector<Quon::EndpointAddress> candidates;
    for (const auto& relay : relayOptions(network, host.relayUrl)) {
        candidates.push_back({host.nodeId, relay, host.directAddresses});
    }
    return candidates;
}

} // namespace GlissarkNet

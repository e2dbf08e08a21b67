#include "Cavuno/Viewer/HostBrowser.h"

#include "Base/NaturalOrder.h"
#include "Cavuno/Viewer/ClientLog.h"
#include "GlissarkNet/LANHint.h"
#include "WimbraKit/Pairing/PairCode.h"

namespace Cavuno {
namespace {

std::optional<DiscoveredHost> withPin(const std::vector<DiscoveredHost>& hosts, const WimbraKit::HostPin& pin) {
    const auto found = std::ranges::find(hosts, pin, &DiscoveredHost::pin);
    return found != hosts.end() ? std::optional(*found) : std::nullopt;
}

} // namespace

std::optional<DiscoveredHost> DiscoveredHost::from(const Platform::DiscoveredService& service) {
    const Platform::TXTRecord& txt = service.txt;
    const auto hostID = txt.contains("id") ? Base::UUID::parse(txt.at("id")) : std::nullopt;
    if (!hostID || !txt.contains("node")) {
        return std::nullopt;
    }
    return DiscoveredHost{
        .name = service.endpoint.name,
        .endpoint = service.endpoint,
        .pin = {txt.at("node"), *hostID},
        .acceptsPairRequest = WimbraKit::PairCode::isAdvertised(txt),
    };
}

void HostBrowser::start() {
    if (search_ && !*failure_) {
        return;
    }
    search_.release();
    failure_.set(std::nullopt);
    isSearching_ = true;
    search_ = discovery_.browse(
        std::string(GlissarkNet::LANHint::serviceType), [this](const auto& services) { list(services); },
        [this](const std::optional<Platform::DiscoveryFailure>& failure) {
            browserLog.notice("Browser: {}", failure ? "failed(" + failure->text + ")" : "ready");
            failure_ = failure;
        });
}

std::optional<DiscoveredHost> HostBrowser::find(const WimbraKit::HostPin& pin) const {
    return withPin(*hosts_, pin);
}

std::optional<DiscoveredHost> HostBrowser::lapsed(const WimbraKit::HostPin& pin) const {
    return withPin(lapsed_, pin);
}

std::optional<std::string> HostBrowser::error() const {
    const auto& failure = *failure_;
    return failure ? std::optional(failure->text) : std::nullopt;
}

std::optional<std::int32_t> HostBrowser::dnsError() const {
    const auto& failure = *failure_;
    return failure ? std::optional(GlissarkNet::LANHint::errorCode(*failure)) : std::nullopt;
}

void HostBrowser::list(const std::vector<Platform::DiscoveredService>& services) {
    std::vector<DiscoveredHost> hosts;
    for (const Platform::DiscoveredService& service : services) {
        if (auto host = DiscoveredHost::from(service)) {
            hosts.push_back(std::move(*host));
        }
    }
    Base::sortByName(hosts);
    const auto isListed = [&](const DiscoveredHost& host) {
        return std::ranges::find(hosts, host.pin, &DiscoveredHost::pin) != hosts.end();
    };
    for (const DiscoveredHost& gone : *hosts_) {
        if (!isListed(gone)) {
            browserLog.notice("Browser: lost sight of a host");
            std::erase_if(lapsed_, [&](const DiscoveredHost& host) { return host.pin == gone.pin; });
            lapsed_.push_back(gone);
        }
    }
    std::erase_if(lapsed_, isListed);
    hosts_ = std::move(hosts);
}

} // namespace Cavuno

/*
 * Turns the services found on the local network into a sorted list of hosts and keeps track of
 * paired hosts that drop out of it. `start` opens the browse, and its results arrive in `list`,
 * which compares them with the previous list, updates the lost names, and begins or ends the
 * repeated questions about them. A dial can wait in `askAfterLost`, which registers in `awaited_`
 * and is answered by a later `list` or by its time limit.
 */
#include "Cavuno/Viewer/HostBrowser.h"

#include "Base/NaturalOrder.h"
#include "Cavuno/Viewer/ClientLog.h"
#include "Cavuno/Viewer/PairedHostList.h"
#include "GlissarkNet/LANHint.h"
#include "WimbraKit/Pairing/PairCode.h"

#include <set>

namespace Cavuno {
namespace {

// Several hosts may carry one pin; the first in the given order wins.
std::optional<DiscoveredHost> withPin(const std::vector<DiscoveredHost>& hosts, const WimbraKit::HostPin& pin) {
    const auto found = std::ranges::find(hosts, pin, &DiscoveredHost::pin);
    return found != hosts.end() ? std::optional(*found) : std::nullopt;
}

} // namespace

std::optional<DiscoveredHost> DiscoveredHost::from(const Platform::DiscoveredService& service) {
    const Platform::TXTRecord& txt = service.txt;
    // A missing id and one that does not parse both end as nothing. `contains` comes first because
    // `at` throws on a missing key.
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

HostBrowser::HostBrowser(Platform::ServiceDiscovery& discovery, Base::Executor& executor, const PairedHostList& paired,
                         LostHostQuestions::Draw draw)
    : discovery_(discovery),
      executor_(executor),
      paired_(paired),
      questions_(executor, [this](const WimbraKit::HostPin& pin) { askAfter(pin); }, std::move(draw)) {}

void HostBrowser::start() {
    if (search_ && !*failure_) {
        return;
    }
    search_.release();
    // Cleared before browsing, so that a failure reported by the new search is not wiped out.
    failure_.set(std::nullopt);
    isSearching_ = true;
    search_ = discovery_.browse(
        std::string(GlissarkNet::LANHint::serviceType), [this](const auto& services) { list(services); },
        [this](const std::optional<Platform::DiscoveryFailure>& failure) {
            browserLog.notice("Browser: {}", failure ? "failed(" + failure->text + ")" : "ready");
            // An empty value means that the search is ready, and clears an earlier failure.
            failure_ = failure;
        });
}

std::optional<DiscoveredHost> HostBrowser::find(const WimbraKit::HostPin& pin) const {
    return withPin(*hosts_, pin);
}

std::optional<DiscoveredHost> HostBrowser::lost(const WimbraKit::HostPin& pin) const {
    return withPin(lost_, pin);
}

Base::Task<std::optional<DiscoveredHost>> HostBrowser::askAfterLost(WimbraKit::HostPin pin, Base::Duration limit) {
    if (auto listed = find(pin)) {
        co_return listed;
    }
    // List iterators stay valid while other dials come and go, so each dial can erase exactly its
    // own entry.
    const auto waiting = awaited_->emplace(awaited_->end(), pin, Answer());
    const Answer answer = waiting->second;
    // Runs however the wait ends. The weak pointer covers a browser that is gone by then.
    const Base::Hold cleanup([awaited = std::weak_ptr(awaited_), waiting] {
        if (const auto stillAwaited = awaited.lock()) {
            stillAwaited->erase(waiting);
        }
    });
    const Base::Hold timeout = executor_.postAfter(limit, [answer] { answer.resolve(std::nullopt); });
    // Asked only after the entry is in place, for the answer may come at once.
    askAfter(pin);
    co_return co_await answer.value();
}

void HostBrowser::askAfter(const WimbraKit::HostPin& pin) {
    if (!isPaired(pin)) {
        return;
    }
    // A copy, for an answer may list the host again at once.
    const std::vector<DiscoveredHost> names = lost_;
    for (const DiscoveredHost& host : names) {
        if (host.pin == pin) {
            discovery_.askAfterLost(host.endpoint);
        }
    }
}

bool HostBrowser::isPaired(const WimbraKit::HostPin& pin) const {
    return std::ranges::find(*paired_.hosts, pin, &WimbraKit::PairedHost::pin) != paired_.hosts->end();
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
    std::set<WimbraKit::HostPin> listed;
    for (const DiscoveredHost& host : hosts) {
        listed.insert(host.pin);
    }
    // Compares endpoints, not pins: a host that returns under a new name is still gone under its
    // old one.
    const auto isListed = [&](const DiscoveredHost& host) {
        return std::ranges::find(hosts, host.endpoint, &DiscoveredHost::endpoint) != hosts.end();
    };
    std::set<WimbraKit::HostPin> back;
    for (const DiscoveredHost& host : lost_) {
        // Logged once per pin, however many of its names were lost, and not if the previous list
        // already had the pin.
        if (listed.contains(host.pin) && !withPin(*hosts_, host.pin) && back.insert(host.pin).second) {
            browserLog.notice("Browser: a lost paired host is listed again");
        }
    }
    // Whatever the network announces, this remembers paired hosts alone. Each name that carried the pin is kept, also
    // one that left while another still carries it: a computer that copies the host's pin under a name of its own may
    // well leave last, and the host is then asked after under its own name too. The first names kept stay.
    std::set<WimbraKit::HostPin> lostNow;
    for (const DiscoveredHost& gone : *hosts_) {
        if (isListed(gone) || !isPaired(gone.pin)) {
            continue;
        }
        // With four names kept for a pin, a fifth is not added.
        if (std::ranges::count(lost_, gone.pin, &DiscoveredHost::pin) < lostNamesPerHost) {
            lost_.push_back(gone);
        }
        // Questions begin only when no listed service carries the pin any more, and once even if
        // two of its names vanish together.
        if (!listed.contains(gone.pin) && lostNow.insert(gone.pin).second) {
            browserLog.notice("Browser: lost a paired host");
            questions_.begin(gone.pin);
        }
    }
    // Collects the pins whose questions may have to end: those listed now and those that lose a
    // remembered name below.
    std::set<WimbraKit::HostPin> over(listed);
    std::erase_if(lost_, [&](const DiscoveredHost& host) {
        const bool isOver = isListed(host) || !isPaired(host.pin);
        if (isOver) {
            over.insert(host.pin);
        }
        return isOver;
    });
    for (const WimbraKit::HostPin& pin : over) {
        // A pin that is not listed keeps its questions while another name remains. If one of two
        // lost names is now listed with a different pin, the other is still asked after.
        if (listed.contains(pin) || !lost(pin)) {
            questions_.end(pin);
        }
    }
    // Replaced only now, since the steps above compare with the previous list, and before the
    // waiting dials are answered, since `find` reads it.
    hosts_ = std::move(hosts);
    for (const auto& [pin, answer] : *awaited_) {
        if (listed.contains(pin)) {
            answer.resolve(find(pin));
        }
    }
}

} // namespace Cavuno

#include "Cavuno/Viewer/HostDialer.h"

#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientLog.h"
#include "Cavuno/Viewer/ConnectError.h"
#include "Cavuno/Viewer/PairedHostList.h"
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/LANHint.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

namespace {

/// A stale advertisement delays a dial by no more than this.
constexpr auto lookupLimit = 1s;

} // namespace

HostDialer::HostDialer(const ClientEnvironment& environment, HostBrowser& browser, const PairedHostList& paired,
                       BindNode bindNode, RenewTicket renewTicket)
    : environment_(environment),
      browser_(browser),
      paired_(paired),
      bindNode_(std::move(bindNode)),
      renewTicket_(std::move(renewTicket)) {}

Base::Task<std::shared_ptr<GlissarkNet::Node>> HostDialer::node() {
    if (!node_) {
        node_.emplace();
        nodeTask_ = Base::spawn(environment_.executor, bind());
    }
    return node_->value();
}

Base::Task<> HostDialer::bind() {
    std::exception_ptr failure;
    try {
        const auto node = co_await bindNode_();
        node_->resolve(node);
        co_return;
    } catch (const std::exception&) {
        failure = std::current_exception();
    } catch (const Base::Cancelled&) {
        // Passed on as it is, it would end the waiting sessions without a word.
        failure = std::make_exception_ptr(ConnectError(Base::localized("The operation was cancelled.")));
    }
    co_await Base::throwIfCancelled();
    std::exchange(node_, std::nullopt)->reject(failure);
}

Dial HostDialer::makeDialer(HostPin pin, std::string fallbackTicket) {
    return {
        .connect = [=, this](Dial::Listener listener) { return dial(pin, fallbackTicket, std::move(listener)); },
        .onUnanswered = [=, this] { markUnreachable(pin.hostID); },
    };
}

Dial HostDialer::makeLANPairDialer(DiscoveredHost host, std::string ticket) {
    return {.connect = [=, this](Dial::Listener listener) { return dialLANPair(host, ticket, std::move(listener)); }};
}

Base::Task<Dial::Result> HostDialer::dial(HostPin pin, std::string fallbackTicket, Dial::Listener listener) {
    const auto stored = std::ranges::find(*paired_.hosts, pin, &PairedHost::pin);
    const bool isStored = stored != paired_.hosts->end();
    const bool remoteAccess = !isStored || stored->remoteAccess;
    const std::string ticket = isStored ? stored->ticket : fallbackTicket;

    std::optional<DiscoveredHost> nearby = browser_.find(pin);
    // A host that the browse has lost may have been out of earshot for longer than the network keeps its records, and
    // be there all the same: the link is asked after it at once, rather than the host dialled by a ticket that may
    // name the port of an earlier run. It counts as on this network only once the browse lists it again with its pin,
    // and so the route is chosen after that question.
    if (!nearby && browser_.lost(pin)) {
        const auto asked = environment_.executor.now();
        nearby = co_await browser_.askAfterLost(pin, lookupLimit);
        browserLog.info("Dial: asked after a lost host, {} after {} ms", nearby ? "listed again" : "not listed",
                        (environment_.executor.now() - asked) / 1ms);
    }

    const auto lanVisible = nearby ? std::set{pin.hostID} : std::set<Base::UUID>{};
    const auto route = selectTransport(pin.hostID, lanVisible, remoteAccess);
    if (!route) {
        throw ConnectError(Base::localized("The computer isn’t on this network and Remote Access is off."));
    }
    listener.onRouteChosen(*route);

    // Any machine may announce the host's pin, and the dial tells by the key which address it is at.
    std::vector<std::string> hints;
    if (nearby) {
        hints = co_await lookUp(listed(*nearby));
    }
    std::shared_ptr<GlissarkNet::MessageChannel> channel;
    try {
        channel = co_await open(ticket, hints, false, std::move(listener.onFrameLoss));
    } catch (const std::exception&) {
        markUnreachable(pin.hostID);
        throw;
    }
    unreachable_.update([&](auto& hosts) { hosts.erase(pin.hostID); });
    // Where the connection found the host by its key, and not where a lookup said: an address at which the host never
    // answered would be dialled again with every ticket to come.
    const auto reached = channel->directAddress();
    if (isStored && !hints.empty() && reached && channel->remoteNodeID() == pin.nodeID) {
        if (auto renewed = GlissarkNet::GlissarkNode::ticketWithAddress(ticket, *reached); renewed != ticket) {
            renewTicket_(pin, std::move(renewed));
        }
    }
    co_return Dial::Result{std::move(channel), *route, false};
}

Base::Task<Dial::Result> HostDialer::dialLANPair(DiscoveredHost host, std::string ticket, Dial::Listener listener) {
    listener.onRouteChosen(Transport::lan);
    std::vector<std::string> hints = co_await lookUp(listed(host));
    auto channel = co_await open(std::move(ticket), std::move(hints), true, std::move(listener.onFrameLoss));
    co_return Dial::Result{std::move(channel), Transport::lan, true};
}

std::vector<DiscoveredHost> HostDialer::listed(const DiscoveredHost& host) const {
    std::vector<DiscoveredHost> hosts;
    std::ranges::copy_if(browser_.hosts(), std::back_inserter(hosts),
                         [&](const DiscoveredHost& each) { return each.pin == host.pin; });
    return hosts.empty() ? std::vector{host} : hosts;
}

Base::Task<std::vector<std::string>> HostDialer::lookUp(std::vector<DiscoveredHost> hosts) {
    std::vector<Platform::ServiceEndpoint> endpoints;
    std::ranges::transform(hosts, std::back_inserter(endpoints), &DiscoveredHost::endpoint);
    co_return co_await GlissarkNet::LANHint::resolve(environment_.discovery, std::move(endpoints), lookupLimit);
}

Base::Task<std::shared_ptr<GlissarkNet::MessageChannel>> HostDialer::open(std::string ticket,
                                                                          std::vector<std::string> hints,
                                                                          bool localOnly,
                                                                          GlissarkNet::FrameLossHandler onFrameLoss) {
    const auto ownNode = co_await node();
    co_return co_await ownNode->connect(std::move(ticket), std::move(hints), localOnly, std::move(onFrameLoss));
}

void HostDialer::markUnreachable(const Base::UUID& id) {
    unreachable_.update([&](auto& hosts) { hosts.insert(id); });
}

} // namespace Cavuno

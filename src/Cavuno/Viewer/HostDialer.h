#pragma once

#include "Base/Future.h"
#include "Cavuno/Viewer/ClientEnvironment.h"
#include "Cavuno/Viewer/Dial.h"
#include "Cavuno/Viewer/HostBrowser.h"
#include "GlissarkNet/Node.h"

namespace Cavuno {

class PairedHostList;

/// Chooses the route to a host and dials it. Route, address and ticket are looked up afresh for every dial.
/// The viewer's model owns it; main thread only.
class HostDialer {
public:
    using BindNode = std::function<Base::Task<std::shared_ptr<GlissarkNet::Node>>()>;
    /// Given a paired host's ticket with the address at which it was just reached.
    using RenewTicket = std::function<void(const WimbraKit::HostPin&, std::string ticket)>;

    HostDialer(const ClientEnvironment& environment, HostBrowser& browser, const PairedHostList& paired,
               BindNode bindNode, RenewTicket renewTicket);

    /// Callers share one binding; after a failed one the next call binds again.
    Base::Task<std::shared_ptr<GlissarkNet::Node>> node();

    /// By either route. `fallbackTicket` serves while the host is not in the paired list.
    [[nodiscard]] Dial makeDialer(WimbraKit::HostPin pin, std::string fallbackTicket);
    /// On the local network only, for pairing by code comparison.
    [[nodiscard]] Dial makeLANPairDialer(DiscoveredHost host, std::string ticket);

    /// The hosts whose last dial failed. Observed.
    [[nodiscard]] const std::set<Base::UUID>& unreachable() const { return *unreachable_; }

private:
    Base::Task<> bind();
    Base::Task<Dial::Result> dial(WimbraKit::HostPin pin, std::string fallbackTicket, Dial::Listener listener);
    Base::Task<Dial::Result> dialLANPair(DiscoveredHost host, std::string ticket, Dial::Listener listener);
    /// Every listed service that carries the pin, or else `host` alone.
    [[nodiscard]] std::vector<DiscoveredHost> listed(const DiscoveredHost& host) const;
    /// The hosts' addresses as a dial's hints: none of a host whose lookup fails or outlasts its limit.
    Base::Task<std::vector<std::string>> lookUp(std::vector<DiscoveredHost> hosts);
    Base::Task<std::shared_ptr<GlissarkNet::MessageChannel>>
    open(std::string ticket, std::vector<std::string> hints, bool localOnly, GlissarkNet::FrameLossHandler onFrameLoss);
    void markUnreachable(const Base::UUID& id);

    const ClientEnvironment& environment_;
    HostBrowser& browser_;
    const PairedHostList& paired_;
    const BindNode bindNode_;
    const RenewTicket renewTicket_;
    Base::Observed<std::set<Base::UUID>> unreachable_;
    std::optional<Base::Future<std::shared_ptr<GlissarkNet::Node>>> node_;
    Base::TaskHandle nodeTask_;
};

} // namespace Cavuno

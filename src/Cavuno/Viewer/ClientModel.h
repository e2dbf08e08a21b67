#pragma once

#include "Cavuno/Viewer/ClientProfile.h"
#include "Cavuno/Viewer/ClientSession.h"
#include "Cavuno/Viewer/ConnectError.h"
#include "Cavuno/Viewer/HostDialer.h"
#include "Cavuno/Viewer/PairedHostKeeper.h"
#include "Cavuno/Viewer/PendingInvite.h"
#include "WimbraKit/Presentation/HostStatus.h"
#include "WimbraKit/Transport/NetworkSearch.h"

namespace Cavuno {

/// The viewer role: it finds hosts, pairs with them, keeps the paired ones and runs the one session.
/// The application has one. Main thread only, and every getter is observed.
class ClientModel {
public:
    using BindNode = HostDialer::BindNode;

    /// `bindNode` gives the node to dial with, which is the host role's; it is called again after it has failed.
    /// Browsing starts at once if there are paired hosts.
    ClientModel(ClientEnvironment environment, BindNode bindNode);
    ~ClientModel();

    /// The add-computer sheet is shown. Whoever closes it clears the two fields below.
    Base::Observed<bool> isAddingHost;
    /// Why pairing could not start.
    Base::Observed<std::optional<std::string>> pairingError;
    /// The name of the nearby host that the sheet is to ask a link of.
    Base::Observed<std::optional<std::string>> pairingTarget;

    /// A sentence to put before the user: a pairing, unpairing, renaming or switch of theirs could not be saved.
    /// The next successful save clears it, and so may whoever has shown it.
    Base::Observed<std::optional<std::string>> saveError;

    // The local network.

    /// Starts the search, or starts it afresh if it has failed.
    void startBrowsing() { browser_.start(); }
    /// Sorted by name.
    [[nodiscard]] const std::vector<DiscoveredHost>& hosts() const { return browser_.hosts(); }
    [[nodiscard]] std::vector<DiscoveredHost> unpairedHosts() const;
    [[nodiscard]] bool isSearching() const { return browser_.isSearching(); }
    [[nodiscard]] std::optional<std::string> browserError() const { return browser_.error(); }
    [[nodiscard]] std::optional<std::int32_t> browserDNSError() const { return browser_.dnsError(); }
    [[nodiscard]] WimbraKit::NetworkSearch networkSearch() const;

    // Paired computers.

    [[nodiscard]] const PairedHostList& pairedHosts() const { return keeper_.list(); }
    [[nodiscard]] WimbraKit::HostStatus status(const WimbraKit::PairedHost& host) const;
    [[nodiscard]] const std::set<Base::UUID>& unreachable() const { return dialer_.unreachable(); }

    /// An empty name, or the host's own, removes the alias.
    void rename(const Base::UUID& hostID, std::string_view name) { keeper_.rename(hostID, name); }
    void setRemoteAccess(bool isOn, const Base::UUID& hostID) { keeper_.setRemoteAccess(isOn, hostID); }
    /// Leaves a running session alone.
    void unpair(const Base::UUID& hostID) { keeper_.unpair(hostID); }
    /// While the stored list cannot be read: see `PairedHostKeeper::startAnew`.
    void startPairedHostsAnew(std::function<void(const std::string& why)> failed) {
        keeper_.startAnew(std::move(failed));
    }

    // Pairing. A refusal is in `pairingError` when the call returns; otherwise a session follows a little later.

    void pair(const WimbraKit::PairingInvite& invite);
    /// By code comparison if the host offers that; otherwise it opens the sheet for its link.
    void pairDiscovered(const DiscoveredHost& host);

    // The session.

    /// Null without one. Each connection and each pairing has a session object of its own.
    [[nodiscard]] const std::shared_ptr<ClientSession>& session() const { return *session_; }
    /// Replaces any running session.
    void connect(const WimbraKit::PairedHost& host, std::optional<std::uint32_t> displayID = std::nullopt);
    /// Stops the session and lets go of it.
    void endSession();

    Base::Task<std::shared_ptr<GlissarkNet::Node>> node() { return dialer_.node(); }

private:
    /// `secret` is an invite's token; without one the codes are compared.
    void beginPairing(ClientSession::Options options, std::optional<std::string> secret);
    Base::Task<> startPairing(ClientSession::Options options, std::optional<std::string> secret);
    void failPairing(std::string error);
    void startSession(ClientSession::Options options);

    const ClientEnvironment environment_;
    ClientProfile profile_;
    PairedHostKeeper keeper_;
    HostBrowser browser_;
    HostDialer dialer_;
    Base::Observed<std::shared_ptr<ClientSession>> session_;
    Base::TaskHandle pairingTask_;
};

} // namespace Cavuno

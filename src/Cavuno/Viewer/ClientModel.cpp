/*
 * Turns an invite, a nearby host or a paired computer into the one running session. Both ways of
 * pairing meet in `beginPairing`, which waits for the stored list and checks the host's pin, and
 * go on to `startPairing`, which waits for this viewer's node ID. `connect` skips both steps, and
 * every path ends in `startSession`, which ends the old session before it makes the next. What a
 * session learns comes back through callbacks to the keeper, which stores it. A pairing that fails
 * before it has a session goes through `failPairing`, which sets the error and shows the sheet.
 */
#include "Cavuno/Viewer/ClientModel.h"

#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientLog.h"
#include "GlissarkNet/GlissarkNode.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

// Turns the exception for an ID that gives no ticket into an empty result, so that
// `pairDiscovered` can fall back to the sheet.
std::optional<std::string> ticketForNodeID(std::string_view nodeID) {
    try {
        return GlissarkNet::GlissarkNode::ticketForNodeID(nodeID);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace

// The keeper is declared before the browser and the dialer, as both are handed its list while they
// are constructed.
ClientModel::ClientModel(ClientEnvironment environment, BindNode bindNode)
    : environment_(std::move(environment)),
      profile_(environment_),
      keeper_(environment_, [this](std::optional<std::string> error) { saveError = std::move(error); }),
      browser_(environment_.discovery, environment_.executor, keeper_.list()),
      dialer_(environment_, browser_, keeper_.list(), std::move(bindNode),
              [this](const HostPin& pin, std::string ticket) { keeper_.renewTicket(pin, std::move(ticket)); }) {
    // Whether to browse can't be decided here, since the stored list may still be being read.
    keeper_.whenRead([this] {
        if (!pairedHosts().hosts->empty()) {
            startBrowsing();
        }
    });
}

// A window may hold the session longer, and a stopped one never calls back.
ClientModel::~ClientModel() {
    endSession();
}

std::vector<DiscoveredHost> ClientModel::unpairedHosts() const {
    std::vector<DiscoveredHost> unpaired = hosts();
    std::erase_if(unpaired,
                  [this](const DiscoveredHost& host) { return pairedHosts().find(host.pin.hostID).has_value(); });
    return unpaired;
}

NetworkSearch ClientModel::networkSearch() const {
    std::vector<std::string> names;
    for (const DiscoveredHost& host : unpairedHosts()) {
        names.push_back(host.name);
    }
    return {isSearching(), std::move(names), browserDNSError(), browserError()};
}

// The first match wins, so the order matters. A host found on the local network is `home` even if
// the running session reaches it through a relay. Without a session or a local find, a host with
// remote access counts as `remote` until the dialer lists it as unreachable, and then as
// `offline`.
HostStatus ClientModel::status(const PairedHost& host) const {
    const ClientSession* own = session() && session()->pin().hostID == host.id ? session().get() : nullptr;
    if (own && own->state().as<SessionStates::Connecting>()) {
        return HostStatus::connecting;
    }
    if (browser_.find(host.pin())) {
        return HostStatus::home;
    }
    if (own && own->transport() == Transport::quon && own->path()) {
        return own->path() == GlissarkNet::PathKind::relay ? HostStatus::relay : HostStatus::remote;
    }
    return host.remoteAccess && !unreachable().contains(host.id) ? HostStatus::remote : HostStatus::offline;
}

void ClientModel::pair(const PairingInvite& invite) {
    const auto pending = PendingInvite::make(invite);
    if (!pending) {
        failPairing(Base::localized("The QR code isn’t valid."));
        return;
    }
    const HostPin& pin = pending->pin;
    beginPairing({.pin = pin, .hostName = invite.hostName, .dial = dialer_.makeDialer(pin, invite.ticket)},
                 invite.token);
}

void ClientModel::pairDiscovered(const DiscoveredHost& host) {
    // Code comparison needs both the host's offer and a ticket made from its node ID. If either is
    // missing, the sheet opens with the host's name.
    const auto ticket = host.acceptsPairRequest ? ticketForNodeID(host.pin.nodeID) : std::nullopt;
    if (!ticket) {
        pairingTarget.set(host.name);
        isAddingHost = true;
        return;
    }
    beginPairing({.pin = host.pin, .hostName = host.name, .dial = dialer_.makeLANPairDialer(host, *ticket)},
                 std::nullopt);
}

void ClientModel::beginPairing(ClientSession::Options options, std::optional<std::string> secret) {
    // The computer's key is checked against the paired computers as stored, not against a list still being read.
    if (!pairedHosts().isRead()) {
        // Held through a shared pointer so that the callback stays copyable while the options
        // themselves are moved. The second call starts from the top, so the pin check below is
        // made against the list that was read.
        auto putOff = std::make_shared<ClientSession::Options>(std::move(options));
        keeper_.whenRead([this, putOff, secret] { beginPairing(std::move(*putOff), secret); });
        return;
    }
    try {
        options.pin.verifyStored(*pairedHosts().hosts);
    } catch (const HostPin::Violation& violation) {
        failPairing(violation.errorDescription());
        return;
    }
    pairingError.set(std::nullopt);
    pairingTask_ = Base::spawn(environment_.executor, startPairing(std::move(options), std::move(secret)));
}

Base::Task<> ClientModel::startPairing(ClientSession::Options options, std::optional<std::string> secret) {
    std::string ownNodeID;
    try {
        // The node ID goes into both kinds of pairing, so no session is made until the node is
        // there. A node that fails leaves any running session untouched.
        ownNodeID = (co_await node())->nodeID();
    } catch (const std::exception& error) {
        browserLog.error("quon node failed: {}", error.what());
        failPairing(Base::localized("Couldn’t set up Remote Access: {}", error.what()));
        co_return;
    }

    if (secret) {
        options.pairing = {std::move(*secret), ownNodeID};
    } else {
        options.pairRequester = ownNodeID;
    }
    // Storing comes first: if it throws, the lines after it don't run and the sheet stays as it
    // is.
    options.onPaired = [this, pin = options.pin](const std::string& hostName, const std::string& ticket) {
        keeper_.storePairedHost(pin, hostName, ticket);
        isAddingHost = false;
        pairingTarget.set(std::nullopt);
        pairingError.set(std::nullopt);
    };
    startSession(std::move(options));
}

void ClientModel::failPairing(std::string error) {
    pairingError.set(std::move(error));
    isAddingHost = true;
}

void ClientModel::connect(const PairedHost& host, std::optional<std::uint32_t> displayID) {
    // Hosts that name their model but not their system are Macs.
    const auto assumedPlatform = host.modelName ? std::optional(PlatformName::mac) : std::nullopt;
    // A pairing still waiting for its node would otherwise start its session later and replace
    // this one.
    pairingTask_.cancel();
    startSession({
        .pin = host.pin(),
        .hostName = host.name,
        .hostPlatform = host.os ? host.platform() : assumedPlatform,
        .selectedDisplayID = displayID,
        .dial = dialer_.makeDialer(host.pin(), host.ticket),
    });
}

void ClientModel::startSession(ClientSession::Options options) {
    // The ID is copied, because the options, pin included, are moved into the session below.
    options.onUpdate = [this, id = options.pin.hostID](const HostUpdate& update) {
        keeper_.applyHostUpdate(update, id);
    };
    endSession();
    session_ = std::make_shared<ClientSession>(environment_, profile_, std::move(options));
}

void ClientModel::endSession() {
    // The local copy keeps the session alive through `stop()`, whatever its callbacks do to
    // `session_`.
    if (const std::shared_ptr<ClientSession> ending = *session_) {
        ending->stop();
        session_.set(nullptr);
    }
}

} // namespace Cavuno

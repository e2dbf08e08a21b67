#include "Cavuno/Host/HostPresence.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "GlissarkNet/Node.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Quon/EndpointTicket.h"
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Transport/NetworkSearch.h"

namespace Cavuno {
namespace {

using GlissarkNet::Node;
using GlissarkNet::LANHint::RegistrationError;

// Invites for the local network should not have to wait for a relay.
constexpr auto firstTicketWait = 5s;

// A key that could not be read, or a node that could not be bound, is tried again this often: a full disk may have
// been cleared meanwhile. A locked keyring is tried only once it is unlocked, as each try would ask for its password.
constexpr auto bindingRetryInterval = 10s;
constexpr auto unlockCheckInterval = 3s;

constexpr std::string_view keyAccount = "quonSecretKey";

/// What the user can do about a node that cannot be bound. Why is in the host's last error.
std::string remedy(const std::exception& failure, bool isKeyringLocked) {
    using StoreError = GlissarkNet::SecretKeyStore::StoreError;
    if (isKeyringLocked) {
        return Base::localized("Unlock the keyring, and Cavuno goes on by itself.");
    }
    const auto* stored = dynamic_cast<const StoreError*>(&failure);
    // Each retry asks the bus again, so that a keyring which starts meanwhile is found.
    if (stored && stored->kind == StoreError::Kind::missingEntitlement) {
        return Base::localized("Install gnome-keyring, or turn on another Secret Service such as KeePassXC’s, and "
                               "Cavuno goes on by itself.");
    }
    if (stored && stored->kind == StoreError::Kind::noMessageBus) {
        return Base::localized("Open Cavuno in the computer’s desktop session, which has a message bus, rather than "
                               "over SSH.");
    }
    if (stored && stored->kind == StoreError::Kind::badKeyLength) {
        return Base::localized("Put the keyring back from a backup, or delete “Cavuno ({})” in it to start with a new "
                               "identity, with which every device pairs again.",
                               keyAccount);
    }
    return Base::localized("Cavuno tries again by itself.");
}

} // namespace

void HostPresence::stop() {
    tasks_.cancelAll();
    advertisement_.reset();
    binding_.reject(std::make_exception_ptr(std::runtime_error("Cavuno is quitting.")));
}

Base::Task<std::shared_ptr<Node>> HostPresence::nodeBinding() const {
    // While binding fails, the viewer hears why at once rather than wait for a retry that may be long in coming.
    if (bindingFailure_ && !binding_.isSettled()) {
        std::rethrow_exception(bindingFailure_);
    }
    co_return co_await binding_.value();
}

Base::Task<> HostPresence::serve(Accept accept) {
    std::shared_ptr<Node> node = co_await bindNode();
    while (!node) {
        co_await waitToBindAgain();
        node = co_await bindNode();
    }
    if (onBound) {
        onBound();
    }
    host_.state.node = node;
    publishApprovedDevices();

    const bool usesRelays = node->network().usesRelays();
    sessionLogger.notice("quon node {}", node->nodeID());
    host_.log.write("quon node {} up, relays {}", node->nodeID().substr(0, 10), usesRelays ? "on" : "off");
    reportRejectedRelays(node->network());

    advertise(*node);
    if (usesRelays) {
        tasks_.spawn(watchRelays(node));
    }
    tasks_.spawn(makePairingTicket(node));

    // Whoever comes before the stored list is read waits for it, rather than be taken for a stranger: in the endpoint's
    // queue, since an attempt taken has only so long to log in, and a keyring may keep the list for longer than that.
    // How long a dial waits there is for the dialler to say.
    co_await host_.trustList.hasRead();
    const auto connections = node->connections();
    while (auto channel = co_await connections.next()) {
        accept(std::move(*channel));
    }
}

Base::Task<std::shared_ptr<Node>> HostPresence::bindNode() {
    HostState& state = host_.state;
    std::exception_ptr failure;
    try {
        const HostServices& services = host_.services;
        // The store outlives the keyring's thread.
        Base::Bytes key = co_await Base::runOn(services.keyring, [&secrets = services.secrets] {
            return secrets.loadOrCreate(std::string(Base::hostSubsystem), std::string(keyAccount));
        });
        auto node = services.bindNode(std::move(key));
        binding_.resolve(node);
        if (std::exchange(bindingFailure_, nullptr)) {
            state.hostingTrouble = std::nullopt;
            if (*state.lastError == bindingError_) {
                state.lastError = std::nullopt;
            }
        }
        co_return node;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    const bool isLocked = co_await isKeyLocked();
    failedToBind(failure, isLocked);
    co_return nullptr;
}

void HostPresence::failedToBind(const std::exception_ptr& reason, bool isKeyringLocked) {
    HostState& state = host_.state;
    try {
        std::rethrow_exception(reason);
    } catch (const std::exception& failure) {
        const std::string error = Base::localized("Remote access: {}", failure.what());
        // Each retry that fails alike would otherwise add a line, and hide an error that another path has shown since.
        const bool isNews = error != bindingError_;
        if (isNews) {
            sessionLogger.error("quon node failed: {}", failure.what());
            host_.log.write("quon node failed: {}", failure.what());
        }
        bindingFailure_ = reason;
        bindingError_ = error;
        if (isNews || !*state.lastError) {
            state.lastError = error;
        }
        state.hostingTrouble = WimbraKit::HostingTrouble{.text = remedy(failure, isKeyringLocked)};
    }
}

Base::Task<bool> HostPresence::isKeyLocked() const {
    co_return co_await Base::runOn(host_.services.keyring, [&secrets = host_.services.secrets] {
        try {
            return GlissarkNet::SecretKeyStore::Item(secrets, std::string(Base::hostSubsystem), std::string(keyAccount))
                .isLocked();
        } catch (const std::exception&) {
            return false;
        }
    });
}

Base::Task<> HostPresence::waitToBindAgain() {
    co_await Base::sleepFor(bindingRetryInterval);
    while (co_await isKeyLocked()) {
        co_await Base::sleepFor(unlockCheckInterval);
    }
}

void HostPresence::reportRejectedRelays(const GlissarkNet::GlissarkNetwork& network) {
    const std::vector<std::string>& rejected = network.rejectedRelayURLs();
    if (rejected.empty()) {
        return;
    }
    const std::string urls = Base::joined(rejected, " ");
    sessionLogger.error("Not relay URLs: {}", urls);
    host_.log.write("not relay URLs: {}", urls);
    const std::string text =
        network.usesRelays()
            ? Base::localized("“{}” isn’t a relay address, so it is left out. Correct it in Cavuno’s application.json "
                              "and open Cavuno again.",
                              urls)
            : Base::localized("“{}” isn’t a relay address, so only this network can connect. Correct it in Cavuno’s "
                              "application.json and open Cavuno again.",
                              urls);
    using enum WimbraKit::HostingTrouble::Reach;
    host_.state.hostingTrouble = WimbraKit::HostingTrouble{network.usesRelays() ? everybody : thisNetwork, text};
}

void HostPresence::publishApprovedDevices() {
    if (const auto& node = *host_.state.node) {
        std::set<std::string> nodeIDs;
        for (const WimbraKit::ApprovedDevice& device : host_.state.approvedDevices->devices()) {
            nodeIDs.insert(device.nodeID);
        }
        node->setApprovedNodeIDs(std::move(nodeIDs));
    }
}

void HostPresence::advertise(const Node& node) {
    const std::optional<std::uint16_t> port = node.lanPort();
    if (!port) {
        sessionLogger.error("No IPv4 quon socket to advertise");
        return;
    }
    const auto onStatus = [this, port = *port](const std::optional<RegistrationError>& error) {
        if (error) {
            advertisementFailed(*error);
            return;
        }
        host_.state.localNetworkAllowed = true;
        sessionLogger.notice("Advertising {} on port {}", GlissarkNet::LANHint::serviceType, port);
    };
    try {
        advertisement_.emplace(host_.services.discovery, host_.services.system.computerName, *port, txtRecord(node),
                               onStatus);
    } catch (const RegistrationError& error) {
        advertisementFailed(error);
    }
}

void HostPresence::advertisementFailed(const RegistrationError& error) {
    if (error.code == WimbraKit::NetworkSearch::policyDenied) {
        host_.state.localNetworkAllowed = false;
    }
    sessionLogger.error("Bonjour: {}", error.what());
}

void HostPresence::refreshAdvertisement() {
    if (!advertisement_) {
        return;
    }
    try {
        advertisement_->update(txtRecord(**host_.state.node));
    } catch (const RegistrationError& error) {
        sessionLogger.error("Bonjour TXT update: {}", error.what());
    }
}

Platform::TXTRecord HostPresence::txtRecord(const Node& node) const {
    Platform::TXTRecord record{{"node", node.nodeID()}, {"id", host_.state.deviceID.text()}};
    if (*host_.state.allowsLANPairRequests) {
        record.emplace(WimbraKit::PairCode::txtKey, WimbraKit::PairCode::txtValue);
    }
    return record;
}

Base::Task<> HostPresence::watchRelays(std::shared_ptr<Node> node) {
    const auto relays = node->homeRelays();
    while (const auto urls = co_await relays.next()) {
        host_.log.write("relay: {}", urls->empty() ? "none" : Base::joined(*urls, " "));
    }
}

Base::Task<> HostPresence::makePairingTicket(std::shared_ptr<Node> node) {
    try {
        host_.state.ticket = co_await node->ticket(firstTicketWait);
        host_.log.write("pairing ticket ready");
    } catch (const std::exception& failure) {
        host_.log.write("pairing ticket failed: {}", failure.what());
    }
    try {
        const std::string ticket = co_await node->ticket();
        host_.state.ticket = ticket;
        // Only a relay makes the code work away from this network, and none is configured by default.
        if (Quon::EndpointTicket::fromText(ticket).address().relayUrl) {
            host_.state.ticketIsOnline = true;
            host_.log.write("pairing ticket online");
        }
    } catch (const std::exception& failure) {
        host_.log.write("online pairing ticket failed: {}", failure.what());
    }
}

} // namespace Cavuno

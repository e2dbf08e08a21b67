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

} // namespace

void HostPresence::stop() {
    tasks_.cancelAll();
    advertisement_.reset();
    binding_.reject(std::make_exception_ptr(std::runtime_error("Cavuno is quitting.")));
}

Base::Task<> HostPresence::serve(Accept accept) {
    const std::shared_ptr<Node> node = bindNode();
    if (!node) {
        co_return;
    }
    host_.state.node = node;
    publishApprovedDevices();

    const bool usesRelays = node->network().usesRelays();
    sessionLogger.notice("quon node {}", node->nodeID());
    host_.log.write("quon node {} up, relays {}", node->nodeID().substr(0, 10), usesRelays ? "on" : "off");

    advertise(*node);
    if (usesRelays) {
        tasks_.spawn(watchRelays(node));
    }
    tasks_.spawn(makePairingTicket(node));

    const auto connections = node->connections();
    while (auto channel = co_await connections.next()) {
        accept(std::move(*channel));
    }
}

std::shared_ptr<Node> HostPresence::bindNode() {
    try {
        const HostServices& services = host_.services;
        auto node = services.bindNode(services.secrets.loadOrCreate(std::string(Base::hostSubsystem), "quonSecretKey"));
        binding_.resolve(node);
        return node;
    } catch (const std::exception& failure) {
        binding_.reject(std::current_exception());
        sessionLogger.error("quon node failed: {}", failure.what());
        host_.log.write("quon node failed: {}", failure.what());
        host_.state.lastError = Base::localized("Remote access: {}", failure.what());
        return nullptr;
    }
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

#include "GlissarkNet/GlissarkNode.h"
#include "Quon/EndpointTicket.h"

#include <algorithm>

// Apart from the rest of the node, so that what only reads tickets does not link the QUIC engine.
namespace GlissarkNet {
namespace {

/// What a ticket keeps of the addresses at which its host was found. A host that moves from network to network would
/// otherwise add one at each, until every dial knocked at dozens of stale ones and the ticket outgrew its format.
constexpr std::size_t keptDirectAddresses = 16;

} // namespace

std::string GlissarkNode::ticketForNodeID(std::string_view nodeID) {
    const auto bytes = Base::fromHex(nodeID);
    if (!bytes || bytes->size() != std::tuple_size_v<Quon::KeyBytes>) {
        throw NotANodeID();
    }
    return Quon::EndpointTicket({Quon::NodeId::fromBytes(*bytes)}).text();
}

std::string GlissarkNode::nodeIDOfTicket(std::string_view ticket) {
    return Quon::EndpointTicket::fromText(ticket).address().nodeId.text();
}

std::string GlissarkNode::ticketWithAddress(std::string_view ticket, std::string_view address) {
    Quon::EndpointAddress host = Quon::EndpointTicket::fromText(ticket).address();
    const auto found = Quon::SocketAddress::parse(address);
    std::vector<Quon::SocketAddress>& direct = host.directAddresses;
    if (!found || std::ranges::find(direct, *found) != direct.end()) {
        return std::string(ticket);
    }
    std::erase_if(direct, [&](const Quon::SocketAddress& each) { return each.withPort(found->port) == *found; });
    direct.insert(direct.begin(), *found);
    if (direct.size() > keptDirectAddresses) {
        direct.resize(keptDirectAddresses); // The oldest go, as they are the last.
    }
    return Quon::EndpointTicket(std::move(host)).text();
}

} // namespace GlissarkNet

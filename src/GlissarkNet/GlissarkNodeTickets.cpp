#include "GlissarkNet/GlissarkNode.h"
#include "Quon/EndpointTicket.h"

// Apart from the rest of the node, so that what only reads tickets does not link the QUIC engine.
namespace GlissarkNet {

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

} // namespace GlissarkNet

/*
 * Wraps one endpoint to give out tickets, accept channels and dial hosts. connections() starts an
 * acceptor loop that shares the endpoint and the gate with the node, so approvals set later reach
 * a loop that is already running. connect() gets its candidates from dialAddresses(), announces
 * the spare ones and dials the first. Unlike the ticket and acceptor tasks, connect() uses the
 * node's members after it has waited, so the node must live until it is done.
 */
#include "GlissarkNet/GlissarkNode.h"

#include "GlissarkNet/Acceptor.h"
#include "GlissarkNet/CloseCode.h"
#include "GlissarkNet/DialAddresses.h"
#include "GlissarkNet/QuonMessageChannel.h"
#include "Quon/EndpointTicket.h"

namespace GlissarkNet {
namespace {

// The ticket tasks take the endpoint by value, so that the node may go while they wait.

Base::Task<std::string> currentTicket(Quon::Endpoint endpoint, bool waitsForRelay) {
    if (waitsForRelay) {
        co_await endpoint.online();
    }
    // Read after the wait, so the ticket carries the address as it is by then.
    co_return Quon::EndpointTicket(endpoint.address()).text();
}

Base::Task<std::string> ticketWithin(Base::Duration patience, Quon::Endpoint endpoint) {
    const Base::Instant deadline = (co_await Base::CurrentContext{}).executor->now() + patience;
    try {
        co_return co_await GlissarkNode::value(deadline, {}, currentTicket(endpoint, true));
    } catch (const DeadlineExceeded&) {
        // Running out of time still yields a ticket, with whatever address the endpoint has now.
        // Other errors go on to the caller.
        co_return Quon::EndpointTicket(endpoint.address()).text();
    }
}

void announce(const Quon::Endpoint& endpoint, const Quon::EndpointAddress& candidate) {
    try {
        // Names only the node and the relay, without the direct addresses, which the real dial
        // carries.
        endpoint.connectPending({candidate.nodeId, candidate.relayUrl}, Base::toBytes(GlissarkNode::alpn));
    } catch (const Quon::Error&) {
        // The real dial may still get through.
    }
}

Base::Task<Quon::BidirectionalStream> openStream(Quon::Connection connection) {
    try {
        co_return co_await connection.openBidirectionalStream();
    } catch (const Quon::Error&) {
        // No channel has the connection yet, so it is closed here before the error goes on to the
        // caller.
        connection.close(CloseCode::refused);
        throw;
    }
}

} // namespace

std::shared_ptr<GlissarkNode> GlissarkNode::bind(Base::Executor& executor,
                                                 const Platform::NetworkInterfaces& interfaces,
                                                 std::optional<Base::Bytes> secretKey, GlissarkNetwork network) {
    auto endpoint = Quon::Endpoint::bind(network.endpointOptions(std::move(secretKey), {Base::toBytes(alpn)}));
    return std::make_shared<GlissarkNode>(executor, interfaces, std::move(endpoint), std::move(network));
}

// The gate's limits are read from `network_`, since the parameter has been moved from by then.
// `network_` must therefore stay declared before `gate_`.
GlissarkNode::GlissarkNode(Base::Executor& executor, const Platform::NetworkInterfaces& interfaces,
                           Quon::Endpoint endpoint, GlissarkNetwork network)
    : executor_(executor),
      interfaces_(interfaces),
      endpoint_(std::make_unique<Quon::Endpoint>(std::move(endpoint))),
      network_(std::move(network)),
      gate_(std::make_shared<PreAuthGate>(PreAuthLimits::of(network_))) {}

// Deleting the endpoint through its unique_ptr needs the complete type, which is known here.
GlissarkNode::~GlissarkNode() = default;

std::string GlissarkNode::nodeID() const {
    return endpoint_->nodeId().text();
}

// The port of the first IPv4 socket, or nothing if the endpoint is bound to none.
std::optional<std::uint16_t> GlissarkNode::lanPort() const {
    for (const Quon::SocketAddress& socket : endpoint_->boundSockets()) {
        if (socket.family == Quon::SocketAddress::Family::v4) {
            return socket.port;
        }
    }
    return std::nullopt;
}

Base::Task<std::string> GlissarkNode::ticket() {
    return currentTicket(*endpoint_, network_.usesRelays());
}

Base::Task<std::string> GlissarkNode::ticket(Base::Duration waitingAtMost) {
    // Without relays there is nothing to wait for, so the limit is not used.
    return network_.usesRelays() ? ticketWithin(waitingAtMost, *endpoint_) : ticket();
}

Subscription<std::vector<std::string>> GlissarkNode::homeRelays() {
    const Base::AsyncStream<std::vector<std::string>> changes;
    // The callback and the subscription hold the same stream, so what one pushes comes out of the
    // other. The subscription keeps the watch as well.
    return Subscription(changes, endpoint_->watchHomeRelay([changes](const auto& urls) { changes.push(urls); }));
}

std::set<std::string> GlissarkNode::approvedNodeIDs() const {
    return gate_->approvedNodeIDs();
}

void GlissarkNode::setApprovedNodeIDs(std::set<std::string> nodeIDs) {
    gate_->setApprovedNodeIDs(std::move(nodeIDs));
}

Subscription<std::shared_ptr<MessageChannel>> GlissarkNode::connections() {
    const Base::AsyncStream<std::shared_ptr<MessageChannel>> channels;
    // Each call starts a loop of its own on the same endpoint and gate. The subscription's hold
    // cancels that loop.
    Base::TaskHandle loop = Base::spawn(executor_, Acceptor::run({*endpoint_, gate_, interfaces_, channels}));
    return Subscription(channels, Base::Hold([loop = std::move(loop)]() mutable { loop.cancel(); }));
}

Base::Task<std::shared_ptr<MessageChannel>> GlissarkNode::connect(std::string ticket, std::vector<std::string> hints,
                                                                  bool localOnly, FrameLossHandler onFrameLoss) {
    const std::vector<Quon::EndpointAddress> candidates =
        dialAddresses(Quon::EndpointTicket::fromText(ticket).address(), hints, localOnly, network_, interfaces_);
    // Relies on dialAddresses() giving at least one candidate, as subspan(1) of an empty span is
    // undefined. With three candidates, the second and third are announced before the wait for the
    // first begins.
    for (const Quon::EndpointAddress& candidate : std::span(candidates).subspan(1)) {
        announce(*endpoint_, candidate);
    }
    const Quon::Connection connection = co_await endpoint_->connect(candidates.front(), Base::toBytes(alpn));
    Quon::BidirectionalStream stream = co_await openStream(connection);
    co_return std::make_shared<QuonMessageChannel>(executor_, interfaces_, connection, std::move(stream),
                                                   QuonMessageChannel::Options{.onFrameLoss = std::move(onFrameLoss)});
}

// Closing the endpoint also ends the loops that connections() started, which then finish their
// streams.
Base::Task<> GlissarkNode::close() {
    return endpoint_->close();
}

} // namespace GlissarkNet

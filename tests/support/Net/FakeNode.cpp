/*
 * Stands in for a networked node by handing the test both ends of memory channels. Outgoing dials
 * are recorded and wait until the test settles their outcome, while incoming viewers are pushed
 * into the stream that connections() subscribes to. Tickets are built from the current ID and
 * relay list, and on a network with relays the first non-empty list releases those who wait for
 * one.
 */
#include "support/Net/FakeNode.h"

#include "GlissarkNet/GlissarkNode.h"
#include "Quon/EndpointTicket.h"
#include "Quon/SecretKey.h"

namespace Testing {

using GlissarkNet::GlissarkNode;
using GlissarkNet::MessageChannel;
using GlissarkNet::Subscription;

std::string makeNodeID() {
    return Quon::SecretKey::generate().nodeId().text();
}

Base::Task<std::string> FakeNode::ticket() {
    if (network_.usesRelays()) {
        co_await online_.value();
    }
    co_return currentTicket();
}

Base::Task<std::string> FakeNode::ticket(Base::Duration waitingAtMost) {
    const Base::Instant deadline = (co_await Base::CurrentContext{}).executor->now() + waitingAtMost;
    try {
        // When time runs out, the caller still gets a ticket, only without a relay if none is
        // known yet.
        co_return co_await GlissarkNode::value(deadline, {}, ticket());
    } catch (const GlissarkNet::DeadlineExceeded&) {
        co_return currentTicket();
    }
}

Subscription<std::vector<std::string>> FakeNode::homeRelays() {
    const auto& watcher = relayWatchers_.emplace_back();
    // A late subscriber is first told the current list; an empty one is not announced.
    if (!homeRelays_.empty()) {
        watcher.push(homeRelays_);
    }
    return Subscription(watcher);
}

Subscription<std::shared_ptr<MessageChannel>> FakeNode::connections() {
    return Subscription(connections_);
}

Base::Task<std::shared_ptr<MessageChannel>> FakeNode::connect(std::string ticket, std::vector<std::string> hints,
                                                              bool localOnly, GlissarkNet::FrameLossHandler onLoss) {
    const Dial dial{std::move(ticket), std::move(hints), localOnly, std::move(onLoss), {}};
    // Recording and onDial come before the wait, so a handler can settle the outcome before anyone
    // awaits it.
    dials.push_back(dial);
    if (onDial) {
        onDial(dial);
    }
    co_return co_await dial.outcome.take();
}

Base::Task<> FakeNode::close() {
    connections_.finish();
    co_return;
}

MemoryChannel::Pair FakeNode::accept(const std::string& viewerNodeID, GlissarkNet::FrameLossHandler onFrameLoss) {
    auto pair = MemoryChannel::makePair({id, viewerNodeID, std::move(onFrameLoss)});
    connections_.push(pair.host);
    return pair;
}

MemoryChannel::Pair FakeNode::answer(const Dial& dial, const std::string& viewerNodeID) {
    auto pair = MemoryChannel::makePair({GlissarkNode::nodeIDOfTicket(dial.ticket), viewerNodeID, dial.onFrameLoss});
    dial.outcome.resolve(pair.viewer);
    return pair;
}

void FakeNode::setHomeRelays(std::vector<std::string> urls) {
    homeRelays_ = std::move(urls);
    for (const auto& watcher : relayWatchers_) {
        watcher.push(homeRelays_);
    }
    // An empty list reaches the watchers but does not count as being online. Nothing resets the
    // future, so after relays were once known, tickets no longer wait, even if the list is
    // emptied.
    if (!homeRelays_.empty()) {
        online_.resolve();
    }
}

std::string FakeNode::currentTicket() const {
    const auto relay = homeRelays_.empty() ? std::nullopt : std::optional(homeRelays_.front());
    return Quon::EndpointTicket({Quon::NodeId::fromText(id), relay}).text();
}

} // namespace Testing

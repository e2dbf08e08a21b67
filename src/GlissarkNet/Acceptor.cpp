#include "GlissarkNet/Acceptor.h"

#include "Base/TaskScope.h"
#include "GlissarkNet/CloseCode.h"
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/QuonMessageChannel.h"

namespace GlissarkNet {
namespace {

struct PreAuthRefused : std::runtime_error {
    PreAuthRefused() : std::runtime_error("Too many unapproved peers are connected.") {}
};

void turnAway(const Quon::Connection& connection) {
    connection.close(CloseCode::refused);
}

/// What a connection is under until the host has dealt with it. Thread-safe.
class Probation {
public:
    Probation(Base::Hold watchdog, SlotRelease slots) : watchdog_(std::move(watchdog)), slots_(std::move(slots)) {}

    void settle() {
        const std::lock_guard lock(mutex_);
        watchdog_.release();
        slots_.release();
    }

private:
    std::mutex mutex_;
    Base::Hold watchdog_;
    SlotRelease slots_;
};

/// Answers the attempt itself, and gives nothing, unless it may go on to its handshake.
std::optional<PreAuthGate::Attempt> screen(PreAuthGate& gate, const Quon::Incoming& incoming) {
    const Quon::IncomingAddress origin = incoming.remoteAddress();
    // A forged source address must not be able to take a slot.
    if (std::holds_alternative<Quon::SocketAddress>(origin) && !incoming.isRemoteAddressValidated()) {
        incoming.retry();
        return std::nullopt;
    }
    auto attempt = std::visit(
        Base::Overloaded{[&](const Quon::SocketAddress& direct) { return gate.admitDirect(direct.text()); },
                         [&](const Quon::RelayedAddress& relayed) { return gate.admitRelayed(relayed.nodeId.text()); },
                         [&](const Quon::CustomAddress& custom) { return gate.admitCustom(custom.description); }},
        origin);
    if (!attempt) {
        incoming.refuse();
    }
    return attempt;
}

Base::Task<std::shared_ptr<MessageChannel>> openChannel(const Acceptor& acceptor, Quon::Connection connection,
                                                        PreAuthGate::Attempt attempt, Base::Instant deadline) {
    Base::Executor& executor = *(co_await Base::CurrentContext{}).executor;
    auto slots = acceptor.gate->identify(std::move(attempt), connection.remoteNodeId().text());
    if (!slots) {
        throw PreAuthRefused();
    }
    connection.setMaxIncomingUnidirectionalStreams(0);
    connection.setMaxIncomingBidirectionalStreams(1);

    Base::Hold watchdog = executor.postAt(deadline, [connection] { turnAway(connection); });
    const auto probation = std::make_shared<Probation>(std::move(watchdog), std::move(*slots));

    Quon::BidirectionalStream stream = co_await connection.acceptBidirectionalStream();
    co_return std::make_shared<QuonMessageChannel>(
        executor, acceptor.interfaces, connection, std::move(stream),
        QuonMessageChannel::Options{.payloadLimit = WimbraKit::WimbraProtocol::maxUnauthenticatedPayloadLength,
                                    .settle = [probation] { probation->settle(); }});
}

Base::Task<> admit(Acceptor acceptor, Quon::Incoming incoming, PreAuthGate::Attempt attempt, Base::Instant deadline) {
    std::optional<Quon::Connection> connection;
    try {
        connection = co_await GlissarkNode::value(deadline, turnAway, incoming.accept());
        // When nobody listens any more the channel is dropped, which ends it.
        acceptor.channels.push(co_await openChannel(acceptor, *connection, std::move(attempt), deadline));
    } catch (const std::exception&) {
        // Not logged: anyone on the network can cause these at will.
        if (connection) {
            turnAway(*connection);
        }
    }
}

} // namespace

Base::Task<> Acceptor::run(Acceptor acceptor) {
    Base::Executor& executor = *(co_await Base::CurrentContext{}).executor;
    Base::TaskScope admissions(executor);
    while (const auto incoming = co_await acceptor.endpoint.acceptNext()) {
        const Base::Instant deadline = executor.now() + GlissarkNode::authenticationDeadline;
        try {
            if (auto attempt = screen(*acceptor.gate, *incoming)) {
                admissions.spawn(admit(acceptor, *incoming, std::move(*attempt), deadline));
            }
        } catch (const Quon::Error&) {
            // An attempt that cannot even be answered must not stop the next from being taken.
        }
    }
    acceptor.channels.finish();
}

} // namespace GlissarkNet

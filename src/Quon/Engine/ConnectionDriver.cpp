#include "Quon/Engine/ConnectionDriver.h"

#include <algorithm>
#include <bit>

namespace Quon {
namespace {

// A host on the local network answers well within this, and no relay is troubled at all.
constexpr auto directHeadStart = 100ms;
// For this long the peer's stragglers are told of the end again, and are not taken for a new attempt.
constexpr auto lingerAfterEnd = 2s;

} // namespace

ConnectionDriver::ConnectionDriver(const Surroundings& surroundings, std::shared_ptr<ConnectionState> state,
                                   bool isDialler)
    : surroundings_(surroundings),
      state_(std::move(state)),
      isDialler_(isDialler),
      exchange_(std::in_place, *state_, isDialler),
      nextFlush_(surroundings.reactor, [this] { flush(); }),
      expiryTimer_(surroundings.reactor, [this] { expire(); }),
      relayTimer_(surroundings.reactor, [this] { tryRelaysToo(); }),
      tickTimer_(surroundings.reactor, [this] { tick(); }),
      disposalTimer_(surroundings.reactor, [this] { surroundings_.dispose(*this); }) {
    state_->onRequests = [this] { serveHandles(); };
}

ConnectionDriver::~ConnectionDriver() {
    state_->onRequests = nullptr;
}

/// Runs a step of a connection that has not ended, and ends the connection when it fails.
void ConnectionDriver::guarded(auto step) {
    try {
        if (session_) {
            step();
        }
    } catch (const Error& cause) {
        end(cause);
    }
}

RouteId ConnectionDriver::dial(const NodeId& peer, const Base::Bytes& alpn, std::vector<Link> links) {
    peer_ = peer;
    alpn_ = alpn;
    dialledAt_ = Clock::now();
    session_.emplace(*exchange_, surroundings_.identity, peer, alpn, dialledAt_);
    dialledLinks_ = std::move(links);
    beginHandshake();
    return session_->route();
}

void ConnectionDriver::beginHandshake() {
    handshakeLinks_.clear();
    answeredBy_.reset();
    openingPacket_.clear();
    std::copy_if(dialledLinks_.begin(), dialledLinks_.end(), std::back_inserter(handshakeLinks_), isDirect);
    relayTimer_.setAfter(handshakeLinks_.empty() ? 0ms : directHeadStart);
    nextFlush_.schedule();
}

RouteId ConnectionDriver::accept(const Link& link, const OpeningPacket& opening,
                                 const std::vector<Base::Bytes>& alpns) {
    const RouteId route = session_.emplace(*exchange_, surroundings_.identity, opening, alpns, Clock::now()).route();
    handshakeLinks_ = {link};
    receive(link, opening.bytes);
    return route;
}

void ConnectionDriver::tryRelaysToo() {
    for (const Link& link : dialledLinks_) {
        if (!isDirect(link)) {
            handshakeLinks_.push_back(link);
            if (!openingPacket_.empty()) {
                surroundings_.network.send(link, openingPacket_);
            }
        }
    }
}

void ConnectionDriver::receive(const Link& link, Base::ByteView packet) {
    if (!closePacket_.empty() && std::has_single_bit(++packetsSinceEnd_)) {
        surroundings_.network.send(link, closePacket_);
    }
    guarded([&] {
        if (ProbeCipher::routeOf(packet)) {
            receiveProbe(link, packet);
            return;
        }
        if (receiveHandshake(link, packet) && isDialler_) {
            answeredBy_ = link;
            handshakeLinks_ = {link};
            relayTimer_.cancel();
        }
        if (session_->isEstablished() && !chooser_) {
            beginChoosingLinks();
        }
        nextFlush_.schedule(); // Not at once, so that one acknowledgement answers a whole batch.
    });
}

/// Answers whether the packet took the handshake a step further.
bool ConnectionDriver::receiveHandshake(const Link& link, Base::ByteView packet) {
    if (isDialler_ && !chooser_) {
        // A handshake begun again hears nothing of the one before, nor of the node that answered that.
        const auto destination = destinationOf(packet);
        if ((destination && routeOf(*destination) != session_->route()) ||
            std::ranges::find(refusedLinks_, link) != refusedLinks_.end()) {
            return false;
        }
    }
    try {
        return session_->receive(packet, Clock::now());
    } catch (const Error&) {
        if (!dialAgainWithout(link)) {
            throw;
        }
        return false;
    }
}

/// A node with another key may well answer at one of the addresses dialled: one that has taken over the address, or
/// one that claims to be the peer on the local network. The key keeps it out; it must not keep the peer out too. So a
/// dialler that meets it leaves the links by which it answered and begins the handshake again on the others, within the
/// time that the first one had. Which of the peer's links carries the connection is the dial's choice, not theirs.
bool ConnectionDriver::dialAgainWithout(const Link& link) {
    if (!isDialler_ || !session_->tls().hasMetWrongPeer()) {
        return false;
    }
    std::vector refused{link};
    if (answeredBy_ && *answeredBy_ != link) {
        refused.push_back(*answeredBy_);
    }
    const auto isRefused = [&](const Link& each) { return std::ranges::find(refused, each) != refused.end(); };
    if (std::ranges::all_of(dialledLinks_, isRefused)) {
        return false;
    }
    std::erase_if(dialledLinks_, isRefused);
    for (const Link& each : refused) {
        // Told that we leave, it gives up its side at once.
        if (!session_->closePacket().empty()) {
            surroundings_.network.send(each, session_->closePacket());
        }
        refusedLinks_.push_back(each);
    }
    session_.reset();
    session_.emplace(*exchange_, surroundings_.identity, *peer_, alpn_, Clock::now(), dialledAt_);
    surroundings_.addRoute(*this, session_->route());
    beginHandshake();
    return true;
}

void ConnectionDriver::serveHandles() {
    guarded([this] {
        if (const auto request = exchange_->obeyRequests(*session_)) {
            close(*request, endpointClosed());
        } else {
            flush();
        }
    });
}

void ConnectionDriver::expire() {
    guarded([this] {
        session_->expire(Clock::now());
        flush();
    });
}

void ConnectionDriver::flush() {
    guarded([this] {
        exchange_->renewStreamCredit(*session_);
        if (session_->flush(Clock::now(), [this](Base::ByteView packet) { send(packet); })) {
            nextFlush_.schedule();
        }
        expiryTimer_.setAt(session_->expiry());
        if (chooser_) {
            exchange_->publish(*session_);
        }
    });
}

void ConnectionDriver::send(Base::ByteView packet) {
    if (chooser_) {
        surroundings_.network.send(chooser_->selected(), packet);
        return;
    }
    if (isDialler_ && openingPacket_.empty()) {
        openingPacket_ = Base::toBytes(packet);
    }
    for (const Link& link : handshakeLinks_) {
        surroundings_.network.send(link, packet);
    }
}

void ConnectionDriver::beginChoosingLinks() {
    cipher_.emplace(session_->tls().exportSecret(ProbeCipher::secretLabel, ProbeCipher::secretSize), isDialler_);
    lastHeard_ = Clock::now();
    chooser_.emplace(static_cast<Listener&>(*this), isDialler_, handshakeLinks_.front(), dialledLinks_, lastHeard_);
    tick();
    exchange_->publish(*session_); // Now, for the next packet may already end the connection.
}

void ConnectionDriver::tick() {
    guarded([this] {
        chooser_->tick(Clock::now());
        publishPaths();
        tickTimer_.setAfter(LinkChooser::tickInterval);
    });
}

/// Only a probe counts as word from the peer: the cipher opens none that the peer did not seal, and none twice. Of a
/// QUIC packet we learn only that it could be opened, which a replayed one can be too.
void ConnectionDriver::receiveProbe(const Link& link, Base::ByteView packet) {
    if (const auto opened = cipher_ ? cipher_->open(packet) : std::nullopt) {
        lastHeard_ = Clock::now();
        chooser_->receive(link, opened->probe, opened->counter, lastHeard_);
        publishPaths();
    }
}

void ConnectionDriver::publishPaths() {
    std::vector paths{surroundings_.network.describe(chooser_->selected(), true)};
    for (const Link& link : chooser_->standby(Clock::now())) {
        paths.push_back(surroundings_.network.describe(link, false));
    }
    state_->update([&](ConnectionData& data) {
        data.paths = std::move(paths);
        data.lastHeard = lastHeard_;
    });
}

void ConnectionDriver::sendProbe(const Link& link, const Probe& probe) {
    surroundings_.network.send(link, cipher_->seal(session_->peerRoute(), probe));
}

std::vector<SocketAddress> ConnectionDriver::ownAddresses() const {
    return surroundings_.network.directAddresses();
}

void ConnectionDriver::linkRenewed() {
    session_->restartMeasurements(Clock::now());
    nextFlush_.schedule();
}

void ConnectionDriver::abandon(const Error& cause) {
    guarded([&] { close(exchange_->obeyRequests(*session_).value_or(Requests::Close{0, {}}), cause); });
}

void ConnectionDriver::close(const Requests::Close& request, const Error& cause) {
    flush();
    if (session_) {
        session_->close(request.errorCode, request.reason, Clock::now());
        end(cause);
    }
}

void ConnectionDriver::end(const Error& cause) {
    // A handshake begun again may have failed to make its session.
    closePacket_ = session_ ? session_->closePacket() : Base::Bytes{};
    if (!closePacket_.empty()) {
        send(closePacket_);
    }
    relayTimer_.cancel();
    state_->end(cause);
    session_.reset();
    exchange_.reset();
    disposalTimer_.setAfter(lingerAfterEnd);
}

} // namespace Quon

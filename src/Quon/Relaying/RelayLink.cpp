/*
 * Resolves the relay's host name, dials its addresses one after another and logs in by signing the
 * relay's challenge. The stage decides which frames take() accepts, and packets sent before the
 * login wait in waitingFrames_. A time limit, a broken protocol and a closed socket all end in
 * closed(), which dials the next address or reports the loss.
 */
#include "Quon/Relaying/RelayLink.h"

#include "Quon/Io/Resolver.h"

#include <algorithm>

namespace Quon {
namespace {

// For each of the relay's addresses.
constexpr auto loginTimeLimit = 5s;
constexpr std::size_t largestWaitingCount = 16;

} // namespace

RelayLink::RelayLink(Reactor& reactor, RelayUrl url, const SecretKey& key, std::optional<TlsContext> tls,
                     Callbacks callbacks)
    : reactor_(reactor),
      url_(std::move(url)),
      key_(key),
      tls_(std::move(tls)),
      callbacks_(std::move(callbacks)),
      deadline_(reactor, [this] { closed("it did not answer in time"); }) {
    lookup_ = resolve(reactor, url_.host(), url_.port(), [this](std::vector<SocketAddress> addresses) {
        addresses_ = std::move(addresses);
        untriedCount_ = addresses_.size();
        if (addresses_.empty()) {
            closed("its name cannot be resolved");
        } else {
            dial();
        }
    });
}

void RelayLink::dial() {
    // Counted at the start of a try, so closed() sees only addresses not yet dialled. Needs at
    // least one, or the unsigned count would wrap.
    --untriedCount_;
    stage_ = Stage::awaitingChallenge;
    socket_.emplace(reactor_, static_cast<Listener&>(*this), url_, addresses_.front(), tls_);
    deadline_.setAfter(loginTimeLimit);
}

void RelayLink::send(const KeyBytes& receiver, Base::ByteView packet) {
    Base::Bytes frame = encodeRelayFrame(RelayFrames::Packet{receiver, packet});
    if (isLoggedIn()) {
        socket_->send(frame);
    } else if (waitingFrames_.size() < largestWaitingCount) {
        // Once 16 frames wait, further packets are dropped without notice.
        waitingFrames_.push_back(std::move(frame));
    }
}

std::optional<SocketAddress> RelayLink::localAddress() const {
    return socket_ ? socket_->localAddress() : std::nullopt;
}

void RelayLink::received(Base::ByteView message) {
    const auto frames = decodeRelayMessage(message);
    if (!frames || !std::all_of(frames->begin(), frames->end(), std::bind_front(&RelayLink::take, this))) {
        closed("it does not keep to the protocol");
    }
}

bool RelayLink::take(const RelayFrame& frame) {
    if (const auto* packet = std::get_if<RelayFrames::Packet>(&frame); packet && isLoggedIn()) {
        callbacks_.received(packet->peer, packet->payload);
        return true;
    }
    if (const auto* challenge = std::get_if<RelayFrames::Challenge>(&frame);
        challenge && stage_ == Stage::awaitingChallenge) {
        const Base::Bytes binding = socket_->loginBinding(url_.authority());
        socket_->send(encodeRelayFrame(
            RelayFrames::Login{key_.nodeId().bytes(), key_.sign(loginStatement(*challenge, binding))}));
        stage_ = Stage::awaitingWelcome;
        return true;
    }
    if (std::holds_alternative<RelayFrames::Welcome>(frame) && stage_ == Stage::awaitingWelcome) {
        // The stage changes first, so that packets sent from the loggedIn callback go straight
        // out, behind the waiting ones.
        stage_ = Stage::loggedIn;
        deadline_.cancel();
        for (const Base::Bytes& waiting : std::exchange(waitingFrames_, {})) {
            socket_->send(waiting);
        }
        callbacks_.loggedIn();
        return true;
    }
    return false;
}

void RelayLink::closed(const std::string& reason) {
    // Only a failed login moves on to another address; a loss after it ends the stay. With
    // addresses A, B, C, the failure of A leaves B, C, A, so the front is again the one in use.
    if (!isLoggedIn() && untriedCount_ > 0) {
        std::rotate(addresses_.begin(), addresses_.begin() + 1, addresses_.end());
        dial();
        return;
    }
    // A copy, because the callback may destroy this link, and callbacks_ with it, while it is
    // still running.
    const auto lost = callbacks_.lost;
    lost(reason);
}

} // namespace Quon

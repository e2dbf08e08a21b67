/*
 * Asks a relay, at one address per family, how it sees our sockets and remembers the answers. A
 * round draws a fresh id for each family, repeatTimer_ repeats what is still unanswered, and
 * roundTimer_ starts the next round. Both an answer and giving up end in setSeen(), which calls
 * onChange_ only if the remembered address differs.
 */
#include "Quon/Relaying/Mirror.h"

#include "Base/Crypto.h"

#include <algorithm>

namespace Quon {
namespace {

// Routers forget a silent UDP mapping after as little as 30 seconds.
constexpr auto roundInterval = 25s;
constexpr auto repeatInterval = 400ms;
constexpr int triesPerRound = 5;

} // namespace

Mirror::Mirror(Reactor& reactor, Sender send, std::function<void()> onChange)
    : send_(std::move(send)),
      onChange_(std::move(onChange)),
      roundTimer_(reactor, [this] { beginRound(); }),
      repeatTimer_(reactor, [this] { ask(); }) {}

void Mirror::lookInto(const std::vector<SocketAddress>& relayAddresses) {
    for (View& view : views_) {
        const auto relay = std::find_if(relayAddresses.begin(), relayAddresses.end(),
                                        [&](const SocketAddress& address) { return address.family == view.family; });
        view.relay = relay != relayAddresses.end() ? std::optional(*relay) : std::nullopt;
    }
    beginRound();
}

void Mirror::beginRound() {
    for (View& view : views_) {
        Base::fillRandom(view.id);
        view.isAwaited = true;
    }
    triesLeft_ = triesPerRound;
    ask();
}

void Mirror::ask() {
    // Of the calls in a round, those that find 5, 4, 3, 2 and 1 here send, and the sixth finds 0
    // and gives up, 5 × 400 ms = 2 s after the start.
    const bool givesUp = triesLeft_-- == 0;
    for (View& view : views_) {
        if (view.isAwaited && givesUp) {
            setSeen(view, std::nullopt);
        } else if (view.isAwaited && view.relay) {
            send_(*view.relay, encodeReflectionRequest(view.id));
            // Set only when a request goes out, so without any relay address the rounds come to an
            // end.
            roundTimer_.setAfter(roundInterval);
        }
    }
    if (!givesUp) {
        repeatTimer_.setAfter(repeatInterval);
    }
}

void Mirror::receive(const Reflection& reflection) {
    for (View& view : views_) {
        // A late reply to an earlier round has an old id, and a duplicate finds isAwaited cleared,
        // so neither counts.
        if (view.isAwaited && view.id == reflection.id && reflection.address.isUnicast()) {
            setSeen(view, reflection.address);
        }
    }
}

void Mirror::setSeen(View& view, std::optional<SocketAddress> address) {
    view.isAwaited = false;
    if (std::exchange(view.seen, address) != address) {
        onChange_();
    }
}

std::vector<SocketAddress> Mirror::addresses() const {
    std::vector<SocketAddress> addresses;
    for (const View& view : views_) {
        if (view.seen) {
            addresses.push_back(*view.seen);
        }
    }
    return addresses;
}

} // namespace Quon

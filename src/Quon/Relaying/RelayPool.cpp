/*
 * Keeps at most one link to each relay and picks one of them as the home. While there is none,
 * searchOn() tries the relays in turn from favourite_, lost() moves the search along, and
 * searchAgainLater() puts a growing pause between rounds. send() opens links to other relays on
 * demand, and closeIdleLinks() drops them when they are no longer used. home_ and trying_ are not
 * set at the same time.
 */
#include "Quon/Relaying/RelayPool.h"

#include "Base/Crypto.h"
#include "Base/Log.h"
#include "Quon/Wire.h"

namespace Quon {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "relay"};

// Between two rounds through the list.
constexpr Base::Duration shortestPause = 200ms;
constexpr Base::Duration longestPause = 8s;
// Before a packet may start another visit to a relay that has just failed.
constexpr auto revisitPause = 500ms;
constexpr auto idleLimit = 1min;

/// Between half and all of it, so that the nodes of a relay that restarts do not all come back at one instant.
Base::Duration jittered(Base::Duration pause) {
    // The random byte adds up to 255/512 of the pause to its half: 8 s becomes 4 s for a byte of 0
    // and about 7.98 s for 255.
    return pause / 2 + pause * Base::randomBytes(1).front() / 512;
}

} // namespace

RelayPool::RelayPool(Reactor& reactor, const std::vector<RelayUrl>& urls, const SecretKey& key, Callbacks callbacks)
    : reactor_(reactor),
      key_(key),
      callbacks_(std::move(callbacks)),
      pause_(shortestPause),
      searchTimer_(reactor, [this] { searchOn(); }),
      idleTimer_(reactor, [this] { closeIdleLinks(); }) {
    for (const RelayUrl& url : urls) {
        // Duplicates are left out, so an index here can differ from the position in urls: of A, A,
        // B, relay B gets index 1.
        if (!indexOf(url)) {
            relays_.push_back({url});
        }
    }
    if (!relays_.empty()) {
        favourite_ = WireReader(key.nodeId().bytes()).integer<std::uint32_t>() % relays_.size();
        searchTimer_.setAfter(0s);
    }
}

void RelayPool::send(const RelayRoute& route, Base::ByteView packet) {
    Relay& relay = relays_[route.relay];
    relay.lastUsed = Clock::now();
    // For 500 ms after a loss, packets to this relay are dropped instead of opening a link for
    // each.
    if (!relay.link && relay.lastUsed - relay.lostAt >= revisitPause) {
        open(route.relay);
    }
    if (relay.link) {
        relay.link->send(route.peer, packet);
    }
}

bool RelayPool::hasSentAll() const {
    return std::all_of(relays_.begin(), relays_.end(),
                       [](const Relay& relay) { return !relay.link || relay.link->hasSentAll(); });
}

void RelayPool::open(std::size_t index) {
    Relay& relay = relays_[index];
    if (relay.url.usesTls() && !tls_) {
        tls_ = TlsContext::forNode();
    }
    // The callbacks hold an index, which stays valid because relays_ is filled only in the
    // constructor.
    const RelayLink::Callbacks callbacks{
        .loggedIn = [this, index] { loggedIn(index); },
        .received = [this, index](const KeyBytes& sender,
                                  Base::ByteView packet) { callbacks_.received({index, sender}, packet); },
        .lost = [this, index](const std::string& reason) { lost(index, reason); },
    };
    relay.link =
        std::make_unique<RelayLink>(reactor_, relay.url, key_, relay.url.usesTls() ? tls_ : std::nullopt, callbacks);
}

void RelayPool::loggedIn(std::size_t index) {
    relays_[index].lastFailure.clear();
    // Without a home, whichever relay logs in first becomes it, even one that was opened for a
    // packet and not by the search.
    if (home_) {
        idleTimer_.setAfter(idleLimit);
    } else {
        setHome(index);
    }
}

void RelayPool::lost(std::size_t index, const std::string& reason) {
    Relay& relay = relays_[index];
    if (std::exchange(relay.lastFailure, reason) != reason) {
        logger.notice("no link to {}: {}", relay.url.text(), reason);
    }
    // When the link itself reports the loss, this destroys it inside its own closed(), which
    // touches no member afterwards. The reason may go with it, so it is used before.
    relay.link.reset();
    relay.lostAt = Clock::now();

    if (trying_ == index) {
        searchOn();
    } else if (home_ == index) {
        // A home that is lost at once, as when two processes share a key, must not make for a tight loop.
        pause_ = relay.lostAt - homeSince_ > longestPause ? shortestPause : pause_;
        // A relay that is logged in already takes over without a search. The lost one cannot be
        // found here, as its link is gone.
        const auto visited = std::find_if(relays_.begin(), relays_.end(),
                                          [](const Relay& other) { return other.link && other.link->isLoggedIn(); });
        setHome(visited != relays_.end() ? std::optional<std::size_t>(visited - relays_.begin()) : std::nullopt);
    }
}

void RelayPool::setHome(std::optional<std::size_t> index) {
    home_ = index;
    homeSince_ = Clock::now();
    if (home_) {
        trying_.reset();
        searchTimer_.cancel();
    } else {
        searchAgainLater();
    }
    // Comes last, so that the owner finds home_ and the search state settled when it asks for
    // them.
    callbacks_.homeChanged();
}

void RelayPool::searchOn() {
    if (triedCount_ == relays_.size()) {
        searchAgainLater();
        return;
    }
    // With three relays and favourite_ 2, the order is 2, 0, 1.
    trying_ = (favourite_ + triedCount_++) % relays_.size();
    // A link that is already there was opened for a packet and is still logging in, since any
    // login would have made a home. Its loggedIn() or lost() carries the search on.
    if (!relays_[*trying_].link) {
        open(*trying_);
    }
}

void RelayPool::searchAgainLater() {
    trying_.reset();
    triedCount_ = 0;
    searchTimer_.setAfter(jittered(pause_));
    // Successive rounds wait on the basis of 200 ms, 400 ms, 800 ms and so on to 6.4 s, then 8 s
    // each time.
    pause_ = std::min(pause_ * 2, longestPause);
}

void RelayPool::interfacesChanged(const std::vector<SocketAddress>& addresses) {
    for (std::size_t index = 0; index < relays_.size(); ++index) {
        const auto own = relays_[index].link ? relays_[index].link->localAddress() : std::nullopt;
        // Interface addresses are compared with port 0, so the socket's own port has to be taken
        // off first.
        if (own && std::find(addresses.begin(), addresses.end(), own->withPort(0)) == addresses.end()) {
            lost(index, "this computer has lost the address that it used");
        }
    }
    // Between rounds the wait can be almost 8 s; a change of network cuts it to 200 ms at most.
    if (!home_ && !trying_ && !relays_.empty()) {
        pause_ = shortestPause;
        searchAgainLater();
    }
}

void RelayPool::closeIdleLinks() {
    for (std::size_t index = 0; index < relays_.size(); ++index) {
        Relay& relay = relays_[index];
        if (index == home_ || !relay.link || !relay.link->isLoggedIn()) {
            continue;
        }
        // Only sent packets count as use. A link used just after one check passes the next and
        // goes at the one after, so it can outlive its last packet by nearly two minutes. This
        // does not set lostAt, so the next packet may reopen it at once.
        if (Clock::now() - relay.lastUsed >= idleLimit) {
            relay.link.reset();
        } else {
            idleTimer_.setAfter(idleLimit);
        }
    }
}

std::optional<std::size_t> RelayPool::indexOf(const RelayUrl& url) const {
    const auto found =
        std::find_if(relays_.begin(), relays_.end(), [&](const Relay& relay) { return relay.url == url; });
    return found != relays_.end() ? std::optional<std::size_t>(found - relays_.begin()) : std::nullopt;
}

std::vector<SocketAddress> RelayPool::homeAddresses() const {
    // A home has a link: lost() replaces home_ before it calls the owner, and closeIdleLinks()
    // passes over it.
    return home_ ? relays_[*home_].link->relayAddresses() : std::vector<SocketAddress>();
}

} // namespace Quon

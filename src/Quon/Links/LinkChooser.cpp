/*
 * Keeps a table of candidate links, measures them with pings and selects one of them. A pong is
 * matched to its candidate by nonce and updates its round trip and the time of its last answer.
 * From these the dialler chooses at each tick and pong, and it marks the choice in its pings; the
 * acceptor adopts it from there. `selected_` is an index into the table, which starts with one
 * link and never shrinks, so it stays valid.
 */
#include "Quon/Links/LinkChooser.h"

#include "Base/Crypto.h"
#include "Quon/Wire.h"

namespace Quon {
namespace {

// After this much silence on the selected link every other one is pinged, so that one is ready when it is given up.
constexpr auto doubtAfter = 600ms;
// Twice `doubtAfter`, so the others have time to answer. With the selected link silent since 0 ms,
// they are pinged from 600 ms on, and at 1200 ms one that has answered within the last 600 ms can
// take over.
constexpr auto giveUpAfter = 1200ms;
// A new link is pinged at every tick for this long.
constexpr auto eagerSpan = 2500ms;
// Of pings that keep a standby link known and its routers open, of attempts at punching, and of address offers.
constexpr auto slowInterval = 1s;
constexpr auto forgetStandbyAfter = 5s;
constexpr std::size_t largestCandidateCount = 32;

// Only the side that sent a ping interprets its stamp, which the pong returns unchanged, so the
// two clocks need not agree.
std::uint64_t stamp(Time time) {
    return static_cast<std::uint64_t>(Base::Duration(time.time_since_epoch()).count());
}

} // namespace

bool LinkChooser::Candidate::hasAnsweredWithin(Base::Duration span, Time now) const {
    return lastPong && now - *lastPong < span;
}

LinkChooser::LinkChooser(Listener& listener, bool isDialler, const Link& first, const std::vector<Link>& others,
                         Time now)
    : listener_(listener), isDialler_(isDialler) {
    // The handshake counts as an answer; otherwise the link would be taken for dead from the
    // start.
    add(first, now).lastPong = now;
    for (const Link& link : others) {
        if (find(link) == nullptr) {
            add(link, now);
        }
    }
}

void LinkChooser::tick(Time now) {
    if (isDialler_) {
        // Comes before the pings, so that they carry the new choice.
        chooseBest(now);
        offerAddressesIfDue(now);
    }
    for (Candidate& candidate : candidates_) {
        if (isPingDue(candidate, now)) {
            ping(candidate, now);
        }
    }
}

bool LinkChooser::isPingDue(const Candidate& candidate, Time now) const {
    const Candidate& current = candidates_[selected_];
    if (&candidate == &current || !current.hasAnsweredWithin(doubtAfter, now)) {
        return true;
    }
    // At a tick of 250 ms that makes about ten pings.
    if (isDirect(candidate.link) && now - candidate.addedAt < eagerSpan) {
        return true;
    }
    // While a relay is selected, a direct link is pinged every second even if it has never
    // answered, as its router may yet open.
    const bool wouldBeBetter = isDirect(candidate.link) && !isDirect(current.link);
    const bool isOfInterest = wouldBeBetter || candidate.hasAnsweredWithin(forgetStandbyAfter, now);
    return isOfInterest && now - candidate.lastPing >= slowInterval;
}

void LinkChooser::ping(Candidate& candidate, Time now) {
    candidate.lastPing = now;
    listener_.sendProbe(candidate.link, Ping{candidate.nonce, stamp(now), &candidate == &candidates_[selected_]});
}

void LinkChooser::offerAddressesIfDue(Time now) {
    if (!isDirect(selected()) && now - lastOffer_ >= slowInterval) {
        lastOffer_ = now;
        listener_.sendProbe(selected(), AddressOffer{listener_.ownAddresses()});
    }
}

void LinkChooser::receive(const Link& link, const Probe& probe, std::uint64_t counter, Time now) {
    // `receivePing` would otherwise add the unknown relay to the table.
    if (isDialler_ && !isDirect(link) && find(link) == nullptr) {
        return;
    }
    std::visit(Base::Overloaded{
                   [&](const Ping& ping) { receivePing(link, ping, counter, now); },
                   [&](const Pong& pong) { receivePong(pong, now); },
                   [&](const AddressOffer& offer) { receiveOffer(link, offer, now); },
               },
               probe);
}

void LinkChooser::receivePing(const Link& link, const Ping& received, std::uint64_t counter, Time now) {
    listener_.sendProbe(link, Pong{received.nonce, received.sentAt});

    Candidate* known = find(link);
    Candidate& candidate = known != nullptr ? *known : add(link, now);
    candidate.link = link; // It may have come to another of our addresses.
    // Does not wait for the next tick, so a link that the peer has found is soon confirmed from
    // this side too.
    if (!candidate.hasAnsweredWithin(giveUpAfter, now)) {
        ping(candidate, now);
    }
    // Probes can overtake each other on different links. A ping with counter 7 that arrives after
    // one with 9 must not bring the older choice back.
    if (!isDialler_ && received.isSelected && counter > diallersChoiceCounter_) {
        diallersChoice_ = link;
        diallersChoiceCounter_ = counter;
        followDialler(now);
    }
}

void LinkChooser::receivePong(const Pong& pong, Time now) {
    const auto candidate = std::find_if(candidates_.begin(), candidates_.end(),
                                        [&](const Candidate& other) { return other.nonce == pong.nonce; });
    // A stamp from the future would make the unsigned subtraction below wrap around.
    if (candidate == candidates_.end() || pong.sentAt > stamp(now)) {
        return;
    }
    // Must be worked out before `lastPong` is overwritten.
    const bool isBack = !candidate->hasAnsweredWithin(giveUpAfter, now);
    const Base::Duration roundTrip(stamp(now) - pong.sentAt);
    candidate->roundTrip = std::min(roundTrip, candidate->roundTrip.value_or(roundTrip));
    candidate->lastPong = now;

    if (isDialler_) {
        chooseBest(now);
        return;
    }
    if (isBack && candidate->link == selected() && now - selectedAt_ >= giveUpAfter) {
        listener_.linkRenewed(); // Or QUIC would sit out the back-off that it has built up meanwhile.
    }
    // This may be the answer that the dialler's choice was waiting for.
    followDialler(now);
}

void LinkChooser::receiveOffer(const Link& link, const AddressOffer& offer, Time now) {
    if (isDirect(link)) {
        return;
    }
    if (!isDialler_) {
        // Each offer has us ping addresses of the dialler's choosing, so a stranger could aim a flood through us.
        if (now - lastOffer_ < Base::Duration(slowInterval) / 2) {
            // Half the interval leaves room for jitter: the dialler offers once in 1000 ms, and an
            // offer that comes 800 ms after the last is still taken.
            return;
        }
        lastOffer_ = now;
        listener_.sendProbe(link, AddressOffer{listener_.ownAddresses()});
    }
    for (const SocketAddress& address : offer.addresses) {
        // A known address keeps its nonce and measurements, however often it is offered.
        if (address.isUnicast() && find(UdpRoute{address}) == nullptr) {
            ping(add(UdpRoute{address}, now), now);
        }
    }
}

// Compares each link that has answered within `doubtAfter` with the best so far, since `selected_`
// moves along during the loop. If none has, the selection stays. Among links of the same kind, one
// must beat a best of 60 ms with less than 38 ms, as 38 + 2 is not below 40.
void LinkChooser::chooseBest(Time now) {
    const auto isBetter = [now](const Candidate& other, const Candidate& best) {
        if (!best.hasAnsweredWithin(giveUpAfter, now)) {
            return true;
        }
        if (isDirect(other.link) != isDirect(best.link)) {
            return isDirect(other.link);
        }
        // A change costs the congestion window, so it has to be worth it.
        return other.roundTrip && best.roundTrip && *other.roundTrip + 2ms < *best.roundTrip / 3 * 2;
    };

    const std::size_t former = selected_;
    for (std::size_t index = 0; index < candidates_.size(); ++index) {
        const Candidate& candidate = candidates_[index];
        if (candidate.hasAnsweredWithin(doubtAfter, now) && isBetter(candidate, candidates_[selected_])) {
            selected_ = index;
        }
    }
    if (selected_ != former) {
        // Tells the acceptor of the choice at once, for this ping is marked as selected. If the
        // choice fell back to a relay, the offer starts punching again.
        ping(candidates_[selected_], now);
        offerAddressesIfDue(now);
    }
}

// Runs after a new choice and after each pong, since either can come first. Until the chosen link
// has answered, the former one stays in use.
void LinkChooser::followDialler(Time now) {
    // Without an answer of its own, a dialler could aim our packets at someone else by forging its address.
    const Candidate* choice = diallersChoice_ ? find(*diallersChoice_) : nullptr;
    if (choice != nullptr && choice->lastPong && choice->link != selected()) {
        selected_ = choice - candidates_.data();
        selectedAt_ = now;
        listener_.linkRenewed();
    }
}

// The pointer holds only until the next `add`, which may move the table. Direct links match by
// their remote address alone.
LinkChooser::Candidate* LinkChooser::find(const Link& link) {
    const auto found = std::find_if(candidates_.begin(), candidates_.end(),
                                    [&](const Candidate& candidate) { return candidate.link == link; });
    return found != candidates_.end() ? &*found : nullptr;
}

LinkChooser::Candidate& LinkChooser::add(const Link& link, Time now) {
    // The nonce is random, so it cannot be guessed by someone whom the ping did not reach.
    const Candidate added{link, WireReader(Base::randomBytes(8)).integer<std::uint64_t>(), now};
    if (candidates_.size() < largestCandidateCount) {
        return candidates_.emplace_back(added);
    }
    // Orders by the first difference, false before true: direct links go before relays, and among
    // equals the one whose last answer, or addition if it never answered, is longest ago. The
    // selected link ranks highest and is not replaced.
    const auto worth = [this](const Candidate& candidate) {
        const bool isSelected = &candidate == &candidates_[selected_];
        return std::tuple(isSelected, !isDirect(candidate.link), candidate.lastPong.value_or(candidate.addedAt));
    };
    const auto least =
        std::min_element(candidates_.begin(), candidates_.end(),
                         [&](const auto& left, const auto& right) { return worth(left) < worth(right); });
    // Overwritten in place, so `selected_` still points to the same link.
    return *least = added;
}

std::vector<Link> LinkChooser::standby(Time now) const {
    std::vector<Link> links;
    for (const Candidate& candidate : candidates_) {
        // Standby links are pinged about once a second, so a healthy one may have been silent for
        // longer than `giveUpAfter` alone. The sum allows 2200 ms.
        if (candidate.link != selected() && candidate.hasAnsweredWithin(slowInterval + giveUpAfter, now)) {
            links.push_back(candidate.link);
        }
    }
    return links;
}

} // namespace Quon

#pragma once

#include "Quon/Links/Link.h"
#include "Quon/Links/Probe.h"

namespace Quon {

/// Decides which link the packets of one connection take. It has no socket and no timer, and is used on one thread.
///
/// Both sides ping the links they know. The dialler selects the best one that answers, a direct one before a relay;
/// the acceptor follows, once it has seen for itself that the link answers. While on a relay the two offer each other
/// their addresses, and their pings to these open both routers: that is all there is to hole punching.
class LinkChooser {
public:
    class Listener {
    public:
        virtual ~Listener() = default;

        virtual void sendProbe(const Link& link, const Probe& probe) = 0;
        [[nodiscard]] virtual std::vector<SocketAddress> ownAddresses() const = 0;
        /// Tells an acceptor that what it has measured no longer holds: another link is selected, or the selected one
        /// is back after a gap.
        virtual void linkRenewed() = 0;
    };

    /// How often to call `tick`.
    static constexpr auto tickInterval = 250ms;

    /// `first` is the link that carried the handshake. A dialler uses no relay that is not among these.
    LinkChooser(Listener& listener, bool isDialler, const Link& first, const std::vector<Link>& others, Time now);

    void tick(Time now);
    /// Takes an authenticated probe, with the counter that orders it among the peer's probes.
    void receive(const Link& link, const Probe& probe, std::uint64_t counter, Time now);

    [[nodiscard]] const Link& selected() const { return candidates_[selected_].link; }
    /// The other links that have answered lately.
    [[nodiscard]] std::vector<Link> standby(Time now) const;

private:
    struct Candidate {
        [[nodiscard]] bool hasAnsweredWithin(Base::Duration span, Time now) const;

        Link link;
        std::uint64_t nonce;
        Time addedAt;
        Time lastPing = {};
        std::optional<Time> lastPong = {};
        /// The lowest seen, since our own traffic inflates the others on the selected link.
        std::optional<Base::Duration> roundTrip = {};
    };

    void receivePing(const Link& link, const Ping& ping, std::uint64_t counter, Time now);
    void receivePong(const Pong& pong, Time now);
    void receiveOffer(const Link& link, const AddressOffer& offer, Time now);

    Candidate* find(const Link& link);
    Candidate& add(const Link& link, Time now);
    void ping(Candidate& candidate, Time now);
    [[nodiscard]] bool isPingDue(const Candidate& candidate, Time now) const;
    void offerAddressesIfDue(Time now);

    void chooseBest(Time now);
    void followDialler(Time now);

    Listener& listener_;
    const bool isDialler_;
    std::vector<Candidate> candidates_;
    std::size_t selected_ = 0;
    Time lastOffer_ = {};
    /// The link that the dialler last called selected, and the counter of that ping.
    std::optional<Link> diallersChoice_;
    std::uint64_t diallersChoiceCounter_ = 0;
    Time selectedAt_ = {};
};

} // namespace Quon

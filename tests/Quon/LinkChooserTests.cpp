#include "Quon/Links/LinkChooser.h"

#include <gtest/gtest.h>

#include <map>

namespace Quon {
namespace {

const Link relay = RelayRoute{};
const SocketAddress diallersAddress = SocketAddress::fromText("192.0.2.1:1");
const SocketAddress acceptorsAddress = SocketAddress::fromText("192.0.2.2:2");

/// Two choosers in simulated time, 80 ms apart through the relay and 20 ms directly. Each is behind a router that lets
/// the other in only after it has sent there itself.
class LinkChoice : public testing::Test {
protected:
    struct Side final : LinkChooser::Listener {
        Side(LinkChoice& world, bool isDialler)
            : world(world),
              address(isDialler ? diallersAddress : acceptorsAddress),
              chooser(*this, isDialler, relay, {}, world.now) {}

        void sendProbe(const Link& link, const Probe& probe) override { world.carry(*this, link, probe); }
        [[nodiscard]] std::vector<SocketAddress> ownAddresses() const override { return {address}; }
        void linkRenewed() override { ++renewals; }

        LinkChoice& world;
        SocketAddress address;
        LinkChooser chooser;
        bool hasPunched = false;
        int renewals = 0;
    };

    void carry(Side& sender, const Link& link, const Probe& probe) {
        Side& receiver = &sender == &dialler ? acceptor : dialler;
        const bool direct = isDirect(link);
        sender.hasPunched |= direct;
        underWay.emplace(now + (direct ? 20ms : 80ms), [=, this, &sender, &receiver, counter = ++sentCount] {
            if (!direct || (receiver.hasPunched && !isDirectPathCut)) {
                receiver.chooser.receive(direct ? Link(UdpRoute{sender.address}) : relay, probe, counter, now);
            }
        });
    }

    void run(Base::Duration span) {
        for (const Time end = now + span; now < end; now += 10ms) {
            while (!underWay.empty() && underWay.begin()->first <= now) {
                underWay.extract(underWay.begin()).mapped()();
            }
            if (now.time_since_epoch() % LinkChooser::tickInterval == 0s) {
                dialler.chooser.tick(now);
                acceptor.chooser.tick(now);
            }
        }
    }

    [[nodiscard]] int directEnds() const {
        return isDirect(dialler.chooser.selected()) + isDirect(acceptor.chooser.selected());
    }

    Time now = Time(1h);
    std::multimap<Time, std::function<void()>> underWay;
    std::uint64_t sentCount = 0;
    bool isDirectPathCut = false;
    Side dialler{*this, true};
    Side acceptor{*this, false};
};

TEST_F(LinkChoice, EachMoveTakesUnderTwoSecondsAndHappensOnce) {
    int moves = 0;
    for (const bool isCut : {false, true, false, true, false}) {
        isDirectPathCut = isCut;
        run(2s);
        EXPECT_EQ(directEnds(), isCut ? 0 : 2) << moves;
        run(5min + 70ms);
        EXPECT_EQ(acceptor.renewals, ++moves);
    }
}

TEST_F(LinkChoice, AShortGapIsNoReasonToMove) {
    run(2s);
    isDirectPathCut = true;
    run(500ms);
    isDirectPathCut = false;
    run(5s);
    EXPECT_EQ(acceptor.renewals, 1);
}

TEST_F(LinkChoice, AnAcceptorIsNotLedToAnAddressThatNeverAnswered) {
    isDirectPathCut = true;
    for (std::uint16_t port = 1; port <= 100; ++port) {
        const Link forged = UdpRoute{SocketAddress::fromText("198.51.100.1:1").withPort(port)};
        acceptor.chooser.receive(forged, Ping{.isSelected = true}, ++sentCount, now);
        acceptor.chooser.receive(forged, Pong{}, ++sentCount, now);
        EXPECT_EQ(acceptor.chooser.selected(), relay);
    }
}

TEST_F(LinkChoice, AFloodOfOffersIsNotPassedOnAsAFloodOfPings) {
    for (std::uint16_t port = 1; port <= 100; ++port) {
        const AddressOffer offer{{SocketAddress::fromText("198.51.100.1:1").withPort(port)}};
        acceptor.chooser.receive(relay, offer, port, now);
    }
    EXPECT_EQ(sentCount, 2) << "the answer to the first offer, and one ping";
}

} // namespace
} // namespace Quon

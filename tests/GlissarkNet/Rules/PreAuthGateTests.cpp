/*
 * Checks how many connections may be open before their peers are authenticated. An attempt is
 * admitted by address, relay node or custom transport and holds slots during its handshake;
 * identify then takes it with the node ID and returns a SlotRelease, or nothing if the node is
 * refused. Slots are freed when these objects go, so the tests decide what stays occupied by what
 * they keep. Addresses of approved nodes are remembered and draw on handshakes of their own.
 */
#include "GlissarkNet/PreAuthGate.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace GlissarkNet {
namespace {

using Counts = SlotCounts::Counts;

std::string address(int network, int computer) {
    return fmt::format("10.0.{}.{}:4000", network, computer);
}

struct Gate : testing::Test {
    Gate() { gate.setApprovedNodeIDs({"friend"}); }

    /// Answers whether the attempt was admitted, and keeps it in its handshake.
    bool begin(std::optional<PreAuthGate::Attempt> attempt) {
        if (attempt) {
            handshakes.push_back(std::move(*attempt));
        }
        return attempt.has_value();
    }

    // Goes through the whole handshake at once. A caller that discards the result frees its slots
    // immediately; one that keeps it holds a waiting connection open.
    std::optional<SlotRelease> connect(const std::string& from, const std::string& nodeID) {
        return gate.identify(gate.admitDirect(from).value(), nodeID);
    }

    // Found out by trying: an attempt from a remembered address is counted under "handshakes
    // known". The attempt must live until the slots are read, and no other known handshake may be
    // open.
    bool isRemembered(const std::string& from) {
        const auto attempt = gate.admitDirect(from);
        return gate.slots().contains("handshakes known");
    }

    // Once the attempts are gone no slot may remain, so a leak in any test of this fixture shows
    // up here.
    void TearDown() override {
        handshakes.clear();
        EXPECT_EQ(gate.slots(), Counts{});
    }

    PreAuthGate gate{PreAuthLimits::of(GlissarkNetwork::homeOnly())};
    std::vector<PreAuthGate::Attempt> handshakes;
};

TEST_F(Gate, StrangersCannotExhaustTheHandshakesOfApprovedDevices) {
    // Makes five addresses known. Their connections end at once and leave only the memory of the
    // address.
    for (int computer = 0; computer < 5; ++computer) {
        ASSERT_TRUE(connect(address(1, computer), "friend"));
    }
    for (int computer = 0; computer < 20; ++computer) {
        // Strangers share sixteen handshakes. Known addresses have four more, which the strangers
        // can't use up.
        EXPECT_EQ(begin(gate.admitDirect(address(2, computer))), computer < 16);
    }
    for (int computer = 0; computer < 5; ++computer) {
        EXPECT_EQ(begin(gate.admitDirect(address(1, computer))), computer < 4);
    }
    EXPECT_FALSE(begin(gate.admitRelayed("stranger")));
    const Counts before = gate.slots();
    // An approved node that comes over a relay is admitted without taking a slot, so full counters
    // don't keep it out.
    EXPECT_TRUE(begin(gate.admitRelayed("friend")));
    EXPECT_EQ(gate.slots(), before);
    // Sixteen strangers, four known peers, and the two totals for the kinds of handshake.
    EXPECT_EQ(before.size(), 16 + 4 + 2) << "a refused attempt keeps no slot";
}

TEST_F(Gate, OnePeerHasOneKeyHoweverItsAddressIsSpelt) {
    // IPv4 and its mapped form share a key, and so do IPv6 addresses within one /64. Link-local
    // addresses keep a key each, without the interface after the percent sign.
    for (const char* from : {"192.0.2.1:1", "[::ffff:192.0.2.1]:2", "[2001:db8::1]:1", "[2001:DB8:0:0:ffff::2]:1",
                             "[fe80::1%eth0]:1", "[fe80::2%2]:1"}) {
        EXPECT_TRUE(begin(gate.admitDirect(from))) << from;
    }
    EXPECT_TRUE(begin(gate.admitRelayed("stranger")));
    EXPECT_TRUE(begin(gate.admitCustom("serial")));
    // Both would be the third attempt for their key, and the limit here is two.
    EXPECT_FALSE(begin(gate.admitDirect("192.0.2.1:3")));
    EXPECT_FALSE(begin(gate.admitDirect("[2001:db8::3]:1")));
    EXPECT_EQ(gate.slots(), (Counts{{"handshakes", 8},
                                    {"peer ip 192.0.2.1", 2},
                                    {"peer ip 2001:db8::/64", 2},
                                    {"peer ip fe80::1", 1},
                                    {"peer ip fe80::2", 1},
                                    {"peer relay stranger", 1},
                                    {"peer custom serial", 1}}));
    EXPECT_EQ(PreAuthLimits::of(GlissarkNetwork::ownRelays({"a", "b", "c"})).perPeer, 4);
}

TEST_F(Gate, FourUnapprovedNodesMayWaitWithOneConnectionEach) {
    const auto first = connect(address(1, 1), "a");
    // Node "a" is already waiting, so its second connection is refused, whatever the address.
    EXPECT_FALSE(connect(address(1, 2), "a"));
    EXPECT_EQ(gate.slots(), (Counts{{"peer ip 10.0.1.1", 1}, {"unauthenticated", 1}, {"node a", 1}}));

    auto second = connect(address(1, 2), "b");
    const auto third = connect(address(1, 3), "c");
    // Admission as "friend" gains nothing once the handshake yields another ID: the connection
    // takes the fourth and last waiting slot.
    const auto fourth = gate.identify(*gate.admitRelayed("friend"), "impostor");
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_FALSE(connect(address(1, 5), "e"));
    EXPECT_TRUE(connect(address(1, 5), "friend"));
    second->release();
    EXPECT_TRUE(connect(address(1, 6), "e"));
}

TEST_F(Gate, AnAddressIsRememberedWhileItIsRecentAndItsDeviceApproved) {
    EXPECT_TRUE(connect(address(2, 0), "stranger"));
    EXPECT_FALSE(isRemembered(address(2, 0)));

    for (int computer = 0; computer < 32; ++computer) {
        EXPECT_TRUE(connect(address(1, computer), "friend"));
    }
    // Renews address 0, which leaves address 1 as the oldest of the 32 remembered. Address 32 then
    // takes the place of 1, not of 0.
    EXPECT_TRUE(connect(address(1, 0), "friend"));
    EXPECT_TRUE(connect(address(1, 32), "friend"));
    EXPECT_TRUE(isRemembered(address(1, 0)));
    EXPECT_FALSE(isRemembered(address(1, 1)));
    EXPECT_TRUE(isRemembered(address(1, 2)));

    // Withdrawing the approval also forgets the addresses learned from that device.
    gate.setApprovedNodeIDs({});
    EXPECT_FALSE(isRemembered(address(1, 0)));
}

} // namespace
} // namespace GlissarkNet

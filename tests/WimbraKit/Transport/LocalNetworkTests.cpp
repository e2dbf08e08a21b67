/*
 * Decides which peers count as local, from the address text and the subnets of the machine's own
 * interfaces, and words the state of the network search. Interfaces come from a fake list, so the
 * results don't depend on the machine.
 */
#include "WimbraKit/Transport/NetworkScope.h"
#include "WimbraKit/Transport/NetworkSearch.h"
#include "support/FakeNetworkInterfaces.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

TEST(NetworkScope, OnlyLinkLocalAddressesAndOurSubnetsAreLocal) {
    const LocalSubnet subnets[] = {*LocalSubnet::parse("192.168.1.20", "255.255.255.0"),
                                   *LocalSubnet::parse("2001:db8::20", "ffff:ffff:ffff:ffff::")};
    // Link-local IPv6 reaches from fe80 to febf, and an IPv4 address mapped into IPv6 is compared
    // as IPv4.
    for (const char* address : {"192.168.1.7:4433", "192.168.1.7", "169.254.3.4:7000", "[fe80::1%en0]:4433",
                                "[febf::1]:1", "[::ffff:192.168.1.7]:4433", "[2001:db8::7]:1"}) {
        EXPECT_EQ(networkScopeOf(address, subnets), NetworkScope::lan) << address;
    }
    for (const char* address : {"192.168.2.7:4433", "[2001:db8:0:1::7]:1", "[fec0::1]:1", "[c0a8:107::]:1", "fe80::1",
                                "studio.local:1", "", "%", "["}) {
        EXPECT_EQ(networkScopeOf(address, subnets), NetworkScope::remote) << address;
    }
    EXPECT_EQ(LocalSubnet::parse("192.168.1.20", "ffff::"), std::nullopt);
}

TEST(LocalSubnet, TunnelsBridgesAndLoopbackAreNoLocalNetwork) {
    using Entry = LocalSubnet::Interface;
    const Base::Bytes address{10, 0, 0, 1};
    // The prefix is the number of set bits, 8 + 8 = 16, even with a gap between them.
    const Base::Bytes mask{255, 0, 255, 0};
    const LocalSubnet v6 = *LocalSubnet::parse("fd00::1", "ffff::");
    constexpr int usable = Entry::up | Entry::broadcast;
    Testing::FakeNetworkInterfaces interfaces;
    // IPv6 on wlan0 is accepted without the broadcast flag, which IPv4 needs.
    interfaces.list = {{"eth0", usable, address, mask},
                       {"lo", usable | Entry::loopback, address, mask},
                       {"wlan0", Entry::up, v6.address, v6.mask}};
    EXPECT_EQ(LocalSubnet::report(interfaces), "eth0 10.0.0.1/16, lo 10.0.0.1/16 skipped, wlan0 fd00::1/16");

    for (const char* name :
         {"utun3", "ipsec0", "ppp0", "bridge100", "docker0", "virbr0", "br-1f", "tun0", "tap0", "wg0"}) {
        interfaces.list.push_back({name, usable, address, mask});
    }
    // The plus signs turn the enumerators into int, as a braced list in a loop needs one common
    // type.
    for (const int flags : {+Entry::up, +Entry::broadcast, usable | Entry::pointToPoint}) {
        interfaces.list.push_back({"eth1", flags, address, mask});
    }
    // A four-byte address with a sixteen-byte mask is left out.
    interfaces.list.push_back({"eth2", usable, address, v6.mask});
    EXPECT_EQ(LocalSubnet::current(interfaces), (std::vector<LocalSubnet>{{address, mask}, v6}));
}

TEST(NetworkSearch, TheFirstRuleThatAppliesWins) {
    using State = NetworkSearch::State;
    // Each line drops the condition that won before: a search that is off ignores everything, a
    // denial beats computers already found, and those beat an error. An error without text still
    // reads as searching.
    EXPECT_EQ(NetworkSearch(false, {"Studio"}, NetworkSearch::policyDenied, "x"), NetworkSearch());
    EXPECT_EQ(NetworkSearch(true, {"Studio"}, NetworkSearch::policyDenied, "x").state, State::denied);
    EXPECT_EQ(NetworkSearch(true, {"Studio"}, -1, "x").text(), "Found: Studio");
    EXPECT_EQ(NetworkSearch(true, {"Studio", "Attic"}, {}, {}).text(), "Found: Studio and Attic");
    EXPECT_EQ(NetworkSearch(true, {}, -1, "no route").text(), "Can’t search this network: no route");
    EXPECT_EQ(NetworkSearch(true, {}, -1, {}).text(), "Looking for computers on this network…");
}

} // namespace
} // namespace WimbraKit

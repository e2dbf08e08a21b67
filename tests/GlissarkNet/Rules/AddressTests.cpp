/*
 * Checks how relay settings, tickets and known addresses turn into the addresses at which a host
 * is dialled, and how the paths of a connection are classified afterwards. Configured text becomes
 * a GlissarkNetwork; dialAddresses combines it with a host's EndpointAddress and this machine's
 * interfaces; ConnectionPaths judges the paths it is given. The Dialing fixture supplies one LAN
 * and one host, which its tests may alter. The LANHint tests run on a manual executor, so timeouts
 * pass only when a test advances the clock.
 */
#include "Base/Text.h"
#include "GlissarkNet/ConnectionPaths.h"
#include "GlissarkNet/DialAddresses.h"
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/LANHint.h"
#include "Quon/EndpointOptions.h"
#include "Quon/EndpointTicket.h"
#include "Quon/Error.h"
#include "WimbraKit/Transport/NetworkSearch.h"
#include "support/Await.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/FakeServiceDiscovery.h"
#include "support/Net/FakeNode.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace GlissarkNet {
namespace {

using Quon::SocketAddress;
using Texts = std::vector<std::string>;
using WimbraKit::NetworkScope;

TEST(GlissarkNetwork, NothingOutsideIsContactedUnlessRelaysAreConfigured) {
    EXPECT_EQ(GlissarkNetwork::current({}), GlissarkNetwork::homeOnly());
    // A value made up of whitespace counts as no relays at all, so the result is the same as with
    // no setting.
    const auto home = GlissarkNetwork::current({{{"GlissarkRelayURLs", " \t"}}}).endpointOptions({}, {});
    EXPECT_EQ(home.relayMode, Quon::RelayMode::disabled());
    EXPECT_EQ(home.portMapping, false);

    // Spaces, tabs and line breaks all separate URLs, and the order in which they were written is
    // kept.
    const auto own = GlissarkNetwork::current({{{"GlissarkRelayURLs", " https://b.example \n\thttps://a.example "}}});
    EXPECT_EQ(own, GlissarkNetwork::ownRelays({"https://b.example", "https://a.example"}));
    EXPECT_EQ(own.endpointOptions({}, {}).relayMode, Quon::RelayMode::custom(own.relayURLs()));
    // ownRelays takes its texts unchecked, so a bad URL surfaces only here, when the endpoint
    // options are built. current() sorts such texts out beforehand.
    EXPECT_THROW((void)GlissarkNetwork::ownRelays({"nonsense"}).endpointOptions({}, {}), Quon::Error);
}

// A typing error in the configuration must cost the relay it names, never the local network.
TEST(GlissarkNetwork, AMistypedRelayURLIsLeftOutAndKeptToBeShown) {
    const auto some = GlissarkNetwork::current({{{"GlissarkRelayURLs", "htps://a.example https://b.example"}}});
    EXPECT_EQ(some.relayURLs(), Texts{"https://b.example"});
    EXPECT_EQ(some.rejectedRelayURLs(), Texts{"htps://a.example"});
    EXPECT_NO_THROW((void)some.endpointOptions({}, {}));

    // With its only entry rejected for want of a scheme, the network falls back to homeOnly. The
    // rejected text stays available, and building the options doesn't throw.
    const auto none = GlissarkNetwork::current({{{"GlissarkRelayURLs", "relay.example"}}});
    EXPECT_EQ(none.kind(), GlissarkNetwork::Kind::homeOnly);
    EXPECT_EQ(none.rejectedRelayURLs(), Texts{"relay.example"});
    EXPECT_NO_THROW((void)none.endpointOptions({}, {}));
}

TEST(Tickets, ANodeIDSurvivesItsTicketAndOtherTextIsRefused) {
    const std::string nodeID = Testing::makeNodeID();
    // The ID goes in as upper case and comes out in the form makeNodeID gave it, so a ticket also
    // normalises the spelling.
    EXPECT_EQ(GlissarkNode::nodeIDOfTicket(GlissarkNode::ticketForNodeID(Base::uppercased(nodeID))), nodeID);
    // In turn: one character short, two short, one too many, and the right length with a first
    // character that is no hexadecimal digit.
    for (const std::string& text : {nodeID.substr(1), nodeID.substr(2), nodeID + "0", "g" + nodeID.substr(1)}) {
        EXPECT_THROW((void)GlissarkNode::ticketForNodeID(text), GlissarkNode::NotANodeID) << text;
    }
    // A bare node ID isn't accepted where a ticket is expected.
    EXPECT_THROW((void)GlissarkNode::nodeIDOfTicket(nodeID), Quon::Error);
}

// A host that has started again listens on another port: the address at which it was found takes the place of those
// that the ticket holds for its IP, and leads the others. Its relay and the other addresses are kept.
TEST(Tickets, AnAddressAtWhichTheHostWasFoundLeadsItsTicketInPlaceOfItsFormerPort) {
    const auto nodeID = Quon::NodeId::fromText(Testing::makeNodeID());
    const auto address = [](std::string_view text) { return SocketAddress::fromText(text); };
    const auto ticket = [&](std::vector<SocketAddress> direct) {
        return Quon::EndpointTicket({nodeID, "https://relay.example", std::move(direct)}).text();
    };
    const std::string before = ticket({address("[fd00::7]:4000"), address("192.168.1.7:4000")});
    EXPECT_EQ(GlissarkNode::ticketWithAddress(before, "192.168.1.7:5000"),
              ticket({address("192.168.1.7:5000"), address("[fd00::7]:4000")}));
    EXPECT_EQ(GlissarkNode::ticketWithAddress(before, "10.0.0.3:5000"),
              ticket({address("10.0.0.3:5000"), address("[fd00::7]:4000"), address("192.168.1.7:4000")}));
    for (const std::string_view unchanged : {"192.168.1.7:4000", "no address"}) {
        EXPECT_EQ(GlissarkNode::ticketWithAddress(before, unchanged), before) << unchanged;
    }

    // A host that moves from network to network: its ticket keeps where it was found last, and stays a ticket.
    std::string moved = before;
    std::vector<SocketAddress> newest;
    for (int network = 1; network <= 300; ++network) {
        const std::string found = fmt::format("10.{}.{}.3:5000", network / 256, network % 256);
        moved = GlissarkNode::ticketWithAddress(moved, found);
        newest.insert(newest.begin(), address(found));
    }
    newest.resize(16);
    EXPECT_EQ(moved, ticket(newest));
}

struct Dialing : testing::Test {
    Dialing() { interfaces.addLAN({192, 168, 1, 20}); }

    Testing::FakeNetworkInterfaces interfaces;
    const SocketAddress faraway = SocketAddress::fromText("203.0.113.5:1");
    const SocketAddress nearby = SocketAddress::fromText("192.168.1.7:2");
    Quon::EndpointAddress host{Quon::NodeId::fromText(Testing::makeNodeID()), "B", {faraway}};
};

TEST_F(Dialing, TheHostsRelayComesFirstOnlyWhenItIsOneOfOurs) {
    struct Case {
        GlissarkNetwork network;
        std::optional<std::string> homeRelay;
        Texts relays;
    };
    const auto own = GlissarkNetwork::ownRelays({"A", "B", "C/"});
    // Relays are compared without regard to a trailing slash, but "b" doesn't match "B". On a
    // match the host's own spelling leads and the configured twin is left out: "B/" gives "B/",
    // "A", "C/". A home relay that isn't configured is not dialled. With defaultRelays the host's
    // relay is taken as it is, and with homeOnly one address without a relay remains.
    const Case cases[] = {{own, "B/", {"B/", "A", "C/"}},
                          {own, "C", {"C", "A", "B"}},
                          {own, "b", {"A", "B", "C/"}},
                          {own, std::nullopt, {"A", "B", "C/"}},
                          {GlissarkNetwork::defaultRelays(), "X", {"X"}},
                          {GlissarkNetwork::homeOnly(), "X", {"none"}}};
    for (const Case& test : cases) {
        host.relayUrl = test.homeRelay;
        Texts relays;
        // One address is returned per relay, and each carries all the direct addresses: the host's
        // own first, then the extra ones. Extra text that can't be parsed is skipped.
        for (const auto& way : dialAddresses(host, Texts{"nonsense", nearby.text()}, false, test.network, interfaces)) {
            relays.push_back(way.relayUrl.value_or("none"));
            EXPECT_EQ(way.directAddresses, (std::vector{faraway, nearby}));
        }
        EXPECT_EQ(relays, test.relays);
    }
}

TEST_F(Dialing, ALocalDialNeverLeavesThisNetwork) {
    const auto network = GlissarkNetwork::ownRelays({"A", "B"});
    // The host has only faraway, which is not on this network. A local dial then throws; it
    // doesn't turn to the relays.
    EXPECT_THROW((void)dialAddresses(host, {}, true, network, interfaces), GlissarkNode::NotOnThisNetwork);

    const auto linkLocal = SocketAddress::fromText("169.254.0.9:3");
    host.directAddresses.push_back(linkLocal);
    // Link-local addresses count as local too. The result is a single address without a relay,
    // from which faraway has been filtered out.
    EXPECT_EQ(dialAddresses(host, Texts{nearby.text()}, true, network, interfaces),
              (std::vector<Quon::EndpointAddress>{{host.nodeId, std::nullopt, {linkLocal, nearby}}}));
}

TEST_F(Dialing, OnlyASelectedDirectPathCanMakeAPeerLocal) {
    const Quon::PathSnapshot direct{.isSelected = true, .remoteAddress = "[::ffff:192.168.1.7]:2", .isIp = true};
    // Both flags are set and the address lies in the LAN, yet isRelay outweighs isIp: that address
    // belongs to the relay and says nothing about where the peer is.
    const Quon::PathSnapshot relay{
        .isSelected = true, .remoteAddress = "192.168.1.1:443", .isIp = true, .isRelay = true};
    const Quon::PathSnapshot idle{.remoteAddress = "serial"};

    // Two paths are selected here, and the first of them in the list decides the kind. With the
    // order reversed, as in relayed below, the same pair counts as a relay connection.
    const ConnectionPaths local({idle, direct, relay});
    EXPECT_EQ(local.kind(), PathKind::direct);
    EXPECT_EQ(local.scope(interfaces), NetworkScope::lan);
    // The IPv4-mapped form is reduced to plain IPv4, without which it would not be recognised as a
    // LAN address. The report keeps the original text and marks selected paths with a star.
    EXPECT_EQ(local.remoteIP(), "192.168.1.7");
    EXPECT_EQ(local.report(), "other serial, *ip [::ffff:192.168.1.7]:2, *relay 192.168.1.1:443");

    const ConnectionPaths relayed({relay, direct});
    const ConnectionPaths none({});
    EXPECT_EQ(relayed.kind(), PathKind::relay);
    EXPECT_EQ(none.kind(), PathKind::unknown);
    EXPECT_EQ(none.report(), "no paths");
    for (const ConnectionPaths& paths : {relayed, none}) {
        EXPECT_EQ(paths.scope(interfaces), NetworkScope::remote);
        EXPECT_EQ(paths.remoteIP(), std::nullopt);
    }
}

TEST_F(Dialing, APeerIsReachedWhereADirectPathGoesAndNowhereOverRelaysAlone) {
    const Quon::PathSnapshot direct{.isSelected = true, .remoteAddress = "[::ffff:192.168.1.7]:2", .isIp = true};
    const Quon::PathSnapshot standby{.remoteAddress = "192.0.2.9:40000", .isIp = true};
    const Quon::PathSnapshot relay{
        .isSelected = true, .remoteAddress = "192.168.1.1:443", .isIp = true, .isRelay = true};
    const Quon::PathSnapshot otherRelay{.remoteAddress = "https://relay.example", .isRelay = true};

    // A selected direct path wins over an idle one listed before it. If only relays are selected,
    // an idle direct path still gives an address, but a relay never does, even with isIp set.
    EXPECT_EQ(ConnectionPaths({standby, direct}).directAddress(), "192.168.1.7:2");
    EXPECT_EQ(ConnectionPaths({relay, otherRelay, standby}).directAddress(), "192.0.2.9:40000");
    EXPECT_EQ(ConnectionPaths({relay, otherRelay}).directAddress(), std::nullopt);
    EXPECT_EQ(ConnectionPaths({}).directAddress(), std::nullopt);
}

TEST(LANHint, ARegistrationThatIsLostLaterIsReported) {
    using Kind = Platform::DiscoveryFailure::Kind;
    Testing::ManualExecutor executor;
    Testing::FakeServiceDiscovery discovery(executor);
    std::vector<std::int32_t> codes;
    // The callback writes to codes, so codes has to be declared first and outlive the
    // advertisement.
    LANHint::Advertisement advertisement(discovery, std::nullopt, 7, {{"pair", "1"}},
                                         [&](const auto& error) { codes.push_back(error ? error->code : 0); });
    discovery.setFailure({{Kind::unavailable}});
    discovery.setFailure({{Kind::nameConflict}});
    executor.runUntilIdle();
    // The leading 0 is a report without an error. After it unavailable arrives as policyDenied and
    // nameConflict as -65548.
    EXPECT_EQ(codes, (std::vector{0, WimbraKit::NetworkSearch::policyDenied, -65548}));

    // A TXT string holds at most 255 bytes, counting the key and the equals sign: "k=" and 253
    // characters fit exactly, and one more is refused.
    const Platform::TXTRecord longest{{"k", std::string(253, 'v')}};
    advertisement.update(longest);
    EXPECT_THROW(advertisement.update({{"k", std::string(254, 'v')}}), LANHint::RegistrationError);
    // The refused update left the previous record advertised.
    EXPECT_EQ(discovery.advertised().at(0), (Platform::ServiceDiscovery::Service{{}, "_glissark._udp", 7, longest}));
}

TEST(LANHint, ASilentHostDelaysTheDialByTheTimeoutAndNoMore) {
    Testing::ManualExecutor executor;
    Testing::FakeServiceDiscovery discovery(executor);
    discovery.addresses["Studio"] = "192.168.1.20:51820";
    EXPECT_EQ(Testing::await(executor, LANHint::resolve(discovery, {"Studio"}, 1s)), "192.168.1.20:51820");

    Testing::Started silent(executor, LANHint::resolve(discovery, {"Attic"}, 1s));
    // Nothing is known of "Attic", so the search runs for its full second: still pending at 999
    // ms, and finished without an address at 1000 ms. It ends in an empty result, not an
    // exception.
    executor.advance(999ms);
    EXPECT_FALSE(silent.isDone());
    executor.advance(1ms);
    EXPECT_EQ(silent.result(), std::nullopt);
}

} // namespace
} // namespace GlissarkNet

/*
 * Places a host and a viewer behind separate NAT routers on a simulated internet with a relay, and
 * checks which path their connections take. With stable mappings a session starts on the relay and
 * turns direct; with random ones it stays relayed, unless a port mapping opens a way in. Most
 * tests wait until the endpoints are online, open a session, and then stop relays, cut paths or
 * change networks while watching the selected path and the video. All waiting runs the fixture's
 * loop. The last test needs no routers and checks which relay certificates an endpoint accepts.
 */
#include "Base/Log.h"
#include "Quon/EndpointTicket.h"
#include "Quon/SecretKey.h"
#include "support/Await.h"
#include "support/Quon/Endpoints.h"
#include "support/Quon/TestRelay.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace Quon {
namespace {

using namespace Testing;
using Urls = std::vector<std::string>;

// The mapping is a template parameter so that each kind of router becomes a fixture class of its
// own, which TEST_F can name.
template <NatRouter::Mapping mapping>
class TwoHomes : public testing::Test {
protected:
    // An empty relay list stands for the fixture's relay. Port mapping is off unless the caller
    // passes other options, so that direct paths depend on the routers' own mappings.
    Endpoint online(const NatRouter& home, const Urls& relays = {}, EndpointOptions options = {.portMapping = false}) {
        const Endpoint endpoint =
            bindOn(home.computer, relays.empty() ? Urls{relay.url()} : relays, std::move(options));
        await(loop, endpoint.online());
        return endpoint;
    }

    // Takes a pointer to the flag to look at, isIp or isRelay. Both ends must show it in the same
    // check, as they may switch at different moments.
    bool bothEndsUse(const Session& session, bool PathSnapshot::* kind) {
        return loop.runUntil([&] { return selectedPath(session.viewer).*kind && selectedPath(session.host).*kind; });
    }

    Base::EventLoop loop;
    TestInternet internet{mapping};
    // Refers into internet, so it has to be declared after it.
    TestRelay& relay = *internet.relay;
};

using OrdinaryRouters = TwoHomes<NatRouter::Mapping::stable>;
using StrictRouters = TwoHomes<NatRouter::Mapping::random>;

TEST_F(OrdinaryRouters, AConnectionStartsOnTheRelayAndTurnsDirect) {
    const Endpoint host = online(internet.hostsHome);
    const Endpoint viewer = online(internet.viewersHome);
    // Started and not awaited: the dial needs the host to accept, which happens further down on
    // the same loop. Awaiting it here would never get that far.
    Started dial(loop, viewer.connect({host.nodeId(), relay.url()}, testAlpn));
    const Incoming attempt = await(loop, host.acceptNext()).value();
    // The dial gave a node id and a relay but no direct address, so the attempt reaches the host
    // through the relay.
    EXPECT_EQ(attempt.remoteAddress(), IncomingAddress(RelayedAddress{viewer.nodeId()}));
    const Connection hostEnd = await(loop, attempt.accept());

    ASSERT_TRUE(loop.runUntil([&] { return selectedPath(hostEnd).isIp && dial.isDone(); }));
    EXPECT_TRUE(selectedPath(hostEnd).remoteAddress.starts_with(TestInternet::viewersPublicIp));
    // The relay's path is kept as the last in the list after the direct one is selected. Fields
    // not named here must have their default values for the snapshots to be equal.
    const PathSnapshot standby{.remoteAddress = relay.url(), .isRelay = true};
    EXPECT_TRUE(loop.runUntil([&] { return hostEnd.paths().back() == standby; }));

    // Once the relay is gone a single path remains, and the datagram shows that the direct one
    // works without it.
    relay.stop();
    EXPECT_TRUE(loop.runUntil([&] { return hostEnd.paths().size() == 1; }));
    const Connection viewerEnd = dial.result();
    await(loop, hostEnd.sendDatagram({7}));
    EXPECT_EQ(await(loop, viewerEnd.readDatagram()), Base::Bytes{7});
}

TEST_F(OrdinaryRouters, VideoMovesToTheRelayWhenTheDirectPathIsCutAndBackAfterwards) {
    const Endpoint host = online(internet.hostsHome);
    const Endpoint viewer = online(internet.viewersHome);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(bothEndsUse(session, &PathSnapshot::isIp));
        EXPECT_TRUE(video.flows());

        // The cut lasts until the end of the round, so the first check of the second round is what
        // proves the return to the direct path.
        const Base::Hold cut = internet.cutDirectPath();
        ASSERT_TRUE(bothEndsUse(session, &PathSnapshot::isRelay));
        EXPECT_TRUE(video.flows());
    }
}

TEST_F(OrdinaryRouters, AViewerWhoseNetworkChangesCarriesOn) {
    const Endpoint host = online(internet.hostsHome);
    const Endpoint viewer = online(internet.viewersHome);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session);
    ASSERT_TRUE(bothEndsUse(session, &PathSnapshot::isIp));

    const NatRouter cafe(internet.backbone, "11.0.0.4", "192.168.3");
    const NetworkNamespace& laptop = internet.viewersHome.computer;
    // Deleting the interface takes its address and routes along. The replacement has another name
    // and subnet, so the default route must be set anew.
    laptop.run("ip link delete dev eth0");
    connect(cafe.router, {"wifi", {"192.168.4.1/24"}}, laptop, {"wlan0", {"192.168.4.2/24"}});
    laptop.setGateway("192.168.4.1");

    EXPECT_TRUE(loop.runUntil([&] { return selectedPath(session.host).remoteAddress.starts_with("11.0.0.4:"); }));
    EXPECT_TRUE(video.flows());
}

TEST_F(OrdinaryRouters, AStoredTicketFindsAHostThatRestartedWithAnotherAddressAndPort) {
    const EndpointOptions identity{.secretKey = Base::toBytes(SecretKey::generate().bytes()), .portMapping = false};
    // The first endpoint is a temporary that is gone after this statement, leaving the ticket's
    // text. The second host shares just the secret key with it, and thus the node id under which
    // the relay finds it.
    const std::string ticket = EndpointTicket(online(internet.hostsHome, {}, identity).address()).text();

    const NatRouter newHome(internet.backbone, "11.0.0.4", "192.168.3");
    const Endpoint host = online(newHome, {}, identity);
    const Endpoint viewer = online(internet.viewersHome);
    const Session session = openSession(loop, viewer, host, EndpointTicket::fromText(ticket).address());
    EXPECT_TRUE(VideoFeed(loop, session).flows());
    EXPECT_TRUE(bothEndsUse(session, &PathSnapshot::isIp));
}

TEST_F(StrictRouters, VideoStaysOnTheRelayAndOutlivesItsRestart) {
    // Bound without waiting, so that the watch below is in place before the wait for the first
    // home relay.
    const Endpoint host = bindOn(internet.hostsHome.computer, {relay.url()});
    std::vector<Urls> homes;
    // Each report is copied and posted to the loop, so that homes is written where runUntil reads
    // it.
    Base::Hold watch = host.watchHomeRelay([&](const Urls& urls) { loop.post([&, urls] { homes.push_back(urls); }); });
    await(loop, host.online());
    const Endpoint viewer = online(internet.viewersHome);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session);
    EXPECT_TRUE(loop.runUntil([&] { return video.receivedDatagrams() > 1000; }));
    EXPECT_TRUE(bothEndsUse(session, &PathSnapshot::isRelay));

    relay.stop();
    // The first entry is the relay found on going online, the second the empty list after its
    // stop, and the third the relay again after its restart.
    ASSERT_TRUE(loop.runUntil([&] { return homes.size() == 2; }));
    EXPECT_EQ(host.address().relayUrl, std::nullopt);
    relay.start();
    ASSERT_TRUE(loop.runUntil([&] { return homes.size() == 3; }));
    EXPECT_TRUE(video.flows());
    EXPECT_TRUE(bothEndsUse(openSession(loop, viewer, host), &PathSnapshot::isRelay));

    // Released before closing, so that nothing reported during the close can be added to the three
    // entries compared below.
    watch.release();
    await(loop, host.close());
    EXPECT_EQ(await(loop, session.viewer.closed()).closeCode(), 0U);
    EXPECT_EQ(homes, (std::vector<Urls>{{relay.url()}, {}, {relay.url()}}));
}

TEST_F(StrictRouters, WhenTheRelayOfATicketIsDownPeersMeetAtAnother) {
    TestRelay second(internet.server, TestInternet::serverIp, internet.certificate.options());
    const Urls both{relay.url(), second.url()};
    const Endpoint host = online(internet.hostsHome, both);
    const EndpointAddress stored = host.address();
    // The host may choose either relay as its home, so the roles are assigned afterwards: if it is
    // the first, that one is stopped and both[1] survives. The stored address keeps naming the
    // stopped relay.
    const bool isAtFirst = stored.relayUrl == relay.url();
    const std::string survivor = both[isAtFirst ? 1 : 0];
    (isAtFirst ? relay : second).stop();

    const Endpoint viewer = bindOn(internet.viewersHome.computer, both);
    viewer.connectPending({host.nodeId(), survivor}, testAlpn);
    const Session session = openSession(loop, viewer, host, stored);
    EXPECT_EQ(selectedPath(session.viewer).remoteAddress, survivor);
    EXPECT_EQ(host.address().relayUrl, survivor);
    EXPECT_TRUE(VideoFeed(loop, session).flows());
}

TEST_F(StrictRouters, AViewerVisitsTheHostsRelayWhenItsOwnHomeIsAnother) {
    TestRelay plain(internet.server, TestInternet::serverIp, {"--plain"});
    // Stopped while the viewer goes online, which leaves relay as the viewer's only possible home.
    // Started again, it is then the only relay the host knows.
    plain.stop();
    const Endpoint viewer = online(internet.viewersHome, {relay.url(), plain.url()});
    plain.start();
    const Endpoint host = online(internet.hostsHome, {plain.url()});

    const Session session = openSession(loop, viewer, host);
    EXPECT_EQ(selectedPath(session.viewer).remoteAddress, plain.url());
    // Using the host's relay for a session must not change the viewer's own home.
    EXPECT_EQ(viewer.address().relayUrl, relay.url());
}

// The parameter is the part of the daemon's configuration that turns on one protocol and turns off
// the other.
class PortMapping : public StrictRouters, public testing::WithParamInterface<const char*> {};

TEST_P(PortMapping, OpensAWayInAndIsGivenBackOnClosing) {
    const NetworkNamespace& router = internet.hostsHome.router;
    // Creates the chains that the daemon fills. The jump from the prerouting hook puts its
    // mappings into effect, and isMapped looks for the host's address in that same chain.
    router.addRules(R"(table inet filter {
        chain miniupnpd {}
        chain prerouting_miniupnpd {}
        chain postrouting_miniupnpd {}
        chain prerouting { type nat hook prerouting priority -100; jump prerouting_miniupnpd; }
    })");
    const TemporaryFolder folder;
    writeText(folder / "conf", fmt::format("ext_ifname=wan\nlistening_ip=lan\n{}\n"
                                           "secure_mode=yes\nminissdpdsocket={}\n"
                                           "uuid=00000000-0000-4000-8000-000000000000\n"
                                           "allow 1024-65535 192.168.1.0/24 1024-65535\n",
                                           GetParam(), (folder / "none").string()));
    Process daemon =
        router.inside([&] { return Process({{"miniupnpd", "-d", "-f", folder / "conf", "-P", folder / "pid"}}); });
    // ss prints nothing until a UDP socket is open. Without the wait, the host could ask for a
    // mapping before the daemon listens.
    ASSERT_TRUE(eventually([&] { return !router.run("ss -Hlun").empty(); })) << daemon.errors();
    const auto isMapped = [&] {
        return router.run("nft list chain inet filter prerouting_miniupnpd").find("192.168.1.2") != std::string::npos;
    };

    // The empty options replace the fixture's default, which would turn port mapping off.
    const Endpoint host = online(internet.hostsHome, {}, {});
    // Beside its own address and the one that the relay sees, which this router keeps for the relay alone.
    ASSERT_TRUE(loop.runUntil([&] { return host.address().directAddresses.size() == 3; })) << daemon.errors();
    EXPECT_TRUE(isMapped());
    // With no relay of its own, the viewer depends on the host's direct addresses, and the mapped
    // one lets it in.
    const Endpoint viewerWithoutRelay = bindOn(internet.viewersHome.computer);
    const Session session = openSession(loop, viewerWithoutRelay, host);
    EXPECT_TRUE(VideoFeed(loop, session).flows());

    await(loop, host.close());
    // Checked without waiting, so close() has to finish only after the mapping is removed.
    EXPECT_FALSE(isMapped());
}

// The test names go by index and must stay in the order of the values.
INSTANTIATE_TEST_SUITE_P(Miniupnpd, PortMapping,
                         testing::Values("enable_natpmp=yes\nenable_upnp=no", "enable_natpmp=no\nenable_upnp=yes"),
                         [](const auto& info) { return info.index == 0 ? "NatPmp" : "Upnp"; });

TEST_F(OrdinaryRouters, WithoutARelayInTheConfigurationNothingIsSent) {
    const NetworkNamespace& computer = internet.viewersHome.computer;
    // Counts each TCP or UDP packet that leaves the viewer's computer, so the counter must be in
    // place before the endpoint is bound.
    computer.addRules("table inet watch { chain out { type filter hook output priority 0; "
                      "meta l4proto { tcp, udp } counter; }; }");
    const Endpoint host = online(internet.hostsHome);
    const Endpoint viewer = computer.inside([] { return bindEndpoint({.preset = Preset::standard}); });

    // The address names a relay that is running, yet the dial has no route, because the viewer was
    // configured with none.
    EXPECT_EQ(failureOf([&] { await(loop, viewer.connect({host.nodeId(), relay.url()}, testAlpn)); }),
              Error::Kind::noRoute);
    // Leaves time for delayed traffic, and closing comes before the counter is read, so packets
    // sent on closing would count too.
    await(loop, Base::sleepFor(500ms));
    await(loop, viewer.close());
    EXPECT_NE(computer.run("nft list table inet watch").find("packets 0 "), std::string::npos);
}

TEST(RelayCertificates, MustBeTrustedAndNameTheRelay) {
    const NetworkNamespace computer;
    // Both certificates carry the same name and differ only in being trusted, so the impostor's
    // refusal can't be due to its name.
    const RelayCertificate trusted("DNS:localhost");
    const RelayCertificate unknown("DNS:localhost");
    trusted.trust();
    const TestRelay genuine(computer, "127.0.0.1", trusted.options());
    const TestRelay impostor(computer, "127.0.0.1", unknown.options());
    const auto byName = [](const TestRelay& relay) {
        return fmt::format("https://localhost:{}", relay.address().port);
    };

    Base::EventLoop loop;
    // The good case comes first: a trusted certificate reached under the name it carries gets the
    // endpoint online, so the failures below are not those of the setup.
    await(loop, bindOn(computer, {byName(genuine)}).online());

    const std::pair<std::string, const char*> cases[] = {{genuine.url(), "address mismatch"},
                                                         {byName(impostor), "self-signed"}};
    for (const auto& [url, reason] : cases) {
        std::atomic<bool> hasComplained = false;
        // Set up before the endpoint is bound, to catch its first complaint, and destroyed after
        // it. The flag is atomic because the line may be logged on another thread than the one
        // waiting.
        const Base::Hold listening = Base::redirectLog([&](Base::LogLevel, const Base::Logger&, std::string_view line) {
            hasComplained = hasComplained || line.find(reason) != std::string_view::npos;
        });
        const Endpoint endpoint = bindOn(computer, {url});
        EXPECT_TRUE(eventually([&] { return hasComplained.load(); })) << reason;
        EXPECT_EQ(endpoint.address().relayUrl, std::nullopt);
    }
}

} // namespace
} // namespace Quon

/*
 * Joins two network namespaces by a link, opens a session between an endpoint in each, and then
 * disturbs the link with outages, address changes, dropped address families, loss or a rate limit.
 * The tests judge the outcome by the selected path, the flow of video datagrams, the reported
 * silence or the bytes of a stream. Everything shares the fixture's one event loop, and the tests
 * wait by running it through await and runUntil.
 */
#include "support/Await.h"
#include "support/NetworkNamespace.h"
#include "support/Quon/Endpoints.h"

#include <gtest/gtest.h>

namespace Quon {
namespace {

using namespace Testing;

class TwoComputers : public testing::Test {
protected:
    TwoComputers() { connect(hostComputer, {"eth0", {"10.0.0.1/24"}}, viewerComputer, {"eth0", {"10.0.0.2/24"}}); }

    void letPass(Base::Duration span) { await(loop, Base::sleepFor(span)); }

    bool pathLeadsTo(const Connection& connection, const std::string& ip) {
        return loop.runUntil([&] { return selectedPath(connection).remoteAddress.starts_with(ip + ":"); });
    }

    Base::EventLoop loop;
    NetworkNamespace hostComputer;
    NetworkNamespace viewerComputer;
};

TEST_F(TwoComputers, DatagramsFlowAgainAfterAShortAndALongOutage) {
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session, 40);
    ASSERT_TRUE(video.flows());

    for (const auto outage : {500ms, 3000ms}) {
        Base::Hold cut = viewerComputer.cut("eth0");
        letPass(outage);
        // Taken while the link is still cut, so the 500 further datagrams are counted from the end
        // of the outage.
        const std::uint64_t before = video.receivedDatagrams();
        cut.release();
        EXPECT_TRUE(video.flows()) << outage.count();
        EXPECT_TRUE(loop.runUntil([&] { return video.receivedDatagrams() > before + 500; }));
    }
}

TEST_F(TwoComputers, APeerCutOffIsKnownToBeSilentLongBeforeItsConnectionIsGivenUp) {
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    const Session session = openSession(loop, viewer, host);
    // An ended connection has no silence and is turned into the longest duration, which fails the
    // "less than" checks below instead of passing them.
    const auto silenceOfViewer = [&] { return session.host.silence().value_or(Base::Duration::max()); };

    // A peer that sends nothing of its own is still heard, from the pings alone.
    Base::Duration longest{};
    for (int sample = 0; sample < 25; ++sample) {
        letPass(100ms);
        longest = std::max(longest, silenceOfViewer());
    }
    EXPECT_LT(longest, 600ms);

    Base::Hold cut = viewerComputer.cut("eth0");
    letPass(Connection::longestLiveSilence + 500ms);
    EXPECT_GT(silenceOfViewer(), Connection::longestLiveSilence);
    // The check above would also pass for an ended connection, whose missing silence counts as the
    // maximum, so this one tells the two cases apart.
    EXPECT_NE(session.host.silence(), std::nullopt); // The connection still waits for it.

    cut.release();
    EXPECT_TRUE(loop.runUntil([&] { return silenceOfViewer() < 500ms; }));
    session.viewer.close(0);
    EXPECT_TRUE(loop.runUntil([&] { return session.host.silence() == std::nullopt; }));
}

TEST_F(TwoComputers, EitherSideMayChangeItsAddressAndChangeItBack) {
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session);

    const auto move = [&](const NetworkNamespace& computer, const Connection& otherSide, const std::string& from,
                          const std::string& to) {
        computer.removeAddress("eth0", from + "/24");
        computer.addAddress("eth0", to + "/24");
        EXPECT_TRUE(pathLeadsTo(otherSide, to)) << to;
        EXPECT_TRUE(video.flows()) << to;
    };
    move(viewerComputer, session.host, "10.0.0.2", "10.0.0.3");
    move(viewerComputer, session.host, "10.0.0.3", "10.0.0.2");
    move(hostComputer, session.viewer, "10.0.0.1", "10.0.0.4");
    EXPECT_EQ(host.address().directAddresses.at(0).ipText(), "10.0.0.4");
    move(hostComputer, session.viewer, "10.0.0.4", "10.0.0.1");
}

TEST_F(TwoComputers, ADialFindsTheOneAddressThatWorksAndMovesOnWhenItStopsWorking) {
    hostComputer.addAddress("eth0", "fd00::1/64");
    viewerComputer.addAddress("eth0", "fd00::2/64");
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    ASSERT_EQ(host.address().directAddresses.size(), 2U);

    // With IPv4 dropped at the host before the dial, just one of its two direct addresses can
    // answer.
    Base::Hold block = hostComputer.drop("meta nfproto ipv4");
    const Session session = openSession(loop, viewer, host);
    EXPECT_TRUE(pathLeadsTo(session.viewer, "[fd00::1]"));

    // The right-hand side runs before the assignment, so both families are blocked for a moment
    // before the IPv4 rule is given up and the session has to move.
    block = hostComputer.drop("meta nfproto ipv6");
    EXPECT_TRUE(pathLeadsTo(session.host, "10.0.0.2"));
    EXPECT_TRUE(VideoFeed(loop, session).flows());
}

TEST_F(TwoComputers, AHostWithSeveralAddressesAnswersFromTheOneDialled) {
    hostComputer.addAddress("eth0", "10.0.0.9/24");
    const Base::Hold firewall = viewerComputer.drop("ip saddr 10.0.0.1");
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    // Port 1 merely completes the text for parsing; withPort replaces it with the port the host is
    // bound to.
    const SocketAddress second = SocketAddress::fromText("10.0.0.9:1").withPort(host.boundSockets()[0].port);

    const Session session = openSession(loop, viewer, host, EndpointAddress{host.nodeId(), {}, {second}});
    EXPECT_TRUE(VideoFeed(loop, session).flows());
}

TEST_F(TwoComputers, AStreamArrivesWholeOverASlowLossyLinkFullOfVideo) {
    hostComputer.limitRate("eth0", 8000);
    const Base::Hold lossThere = viewerComputer.losePackets("eth0", 5);
    const Base::Hold lossBack = hostComputer.losePackets("eth0", 5);
    const Endpoint host = bindOn(hostComputer);
    const Endpoint viewer = bindOn(viewerComputer);
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session, 20);

    Base::Bytes sent(300'000);
    // Yields 1 to 250, then 0, then 1 again. The period of 251 is no divisor of a power of two, so
    // blocks of such sizes that were swapped or repeated would show in the comparison.
    std::generate(sent.begin(), sent.end(), [count = 0]() mutable { return ++count % 251; });
    await(loop, session.hostStream.sendSide().writeAll(sent));
    Base::Bytes received;
    // One read asks for at most 65,536 bytes, so the 300,000 bytes need at least five rounds.
    while (received.size() < sent.size()) {
        Base::append(received, await(loop, session.viewerStream.receiveSide().read(65'536)));
    }
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(video.flows());
}

} // namespace
} // namespace Quon

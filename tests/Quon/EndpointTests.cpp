#include "Base/Crypto.h"
#include "Quon/SecretKey.h"
#include "support/Await.h"
#include "support/Quon/Endpoints.h"

#include <gtest/gtest.h>

namespace Quon {
namespace {

using namespace Testing;
using Kind = Error::Kind;

Base::Task<Base::Bytes> readToEnd(ReceiveStream stream) {
    Base::Bytes all;
    while (true) {
        const Base::Bytes piece = co_await stream.read(65'536);
        EXPECT_LE(piece.size(), 65'536U);
        if (piece.empty()) {
            co_return all;
        }
        Base::append(all, piece);
    }
}

class Endpoints : public testing::Test {
protected:
    template <typename T>
    std::optional<Kind> failure(Base::Task<T> task) {
        return failureOf([&] { await(loop, std::move(task)); });
    }

    template <typename T>
    std::optional<Kind> failure(Started<T>& task) {
        EXPECT_TRUE(loop.runUntil([&] { return task.isDone(); }));
        return failureOf([&] { task.result(); });
    }

    Incoming nextAttempt() { return await(loop, host.acceptNext()).value(); }

    Base::EventLoop loop;
    Endpoint host = bindOnLoopback();
    Endpoint viewer = bindOnLoopback();
};

TEST_F(Endpoints, EachSideLearnsTheOthersKeyAndAddressOverBothFamilies) {
    for (const char* address : {"127.0.0.1:0", "[::1]:0"}) {
        host = bindOnLoopback(address);
        viewer = bindOnLoopback(address);
        const Session session = openSession(loop, viewer, host);

        EXPECT_EQ(session.viewer.remoteNodeId(), host.nodeId());
        EXPECT_EQ(session.host.remoteNodeId(), viewer.nodeId());
        const PathSnapshot expected{.isSelected = true, .remoteAddress = viewer.boundSockets()[0].text(), .isIp = true};
        EXPECT_EQ(session.host.paths(), std::vector{expected});
        EXPECT_TRUE(session.viewer.rttMillis());
    }
}

TEST_F(Endpoints, BindingFailsForATakenPortOrAShortKey) {
    EXPECT_EQ(failureOf([&] { bindEndpoint({.bindAddress = host.boundSockets()[0]}); }), Kind::system);
    EXPECT_EQ(failureOf([&] { bindEndpoint({.secretKey = Base::Bytes(16)}); }), Kind::invalidKey);
}

TEST_F(Endpoints, ARetryProvesTheAddressAndARefusalReachesTheDialler) {
    Started dial(loop, viewer.connect(host.address(), testAlpn));
    Incoming attempt = nextAttempt();
    EXPECT_EQ(attempt.remoteAddress(), IncomingAddress(viewer.boundSockets()[0]));
    EXPECT_FALSE(attempt.isRemoteAddressValidated());
    attempt.retry();
    EXPECT_EQ(failureOf([&] { attempt.refuse(); }), Kind::misuse);

    while (!(attempt = nextAttempt()).isRemoteAddressValidated()) {
        attempt.retry();
    }
    attempt.refuse();
    EXPECT_EQ(failure(dial), Kind::refused);
}

TEST_F(Endpoints, ADiallerThatGivesUpAfterARetryLeavesNoHandshakeHanging) {
    Started dial(loop, viewer.connect(host.address(), testAlpn));
    Incoming attempt = nextAttempt();
    while (!attempt.isRemoteAddressValidated()) {
        attempt.retry();
        attempt = nextAttempt();
    }
    dial.cancel();
    loop.drain();
    EXPECT_EQ(failure(attempt.accept()), Kind::refused);
}

TEST_F(Endpoints, AWrongHostKeyOrProtocolNameFailsTheHandshakeOnBothSides) {
    EndpointAddress impostor = host.address();
    impostor.nodeId = SecretKey::generate().nodeId();
    const std::pair<EndpointAddress, Base::Bytes> cases[] = {{impostor, testAlpn},
                                                             {host.address(), Base::toBytes("other/0")}};
    for (const auto& [address, alpn] : cases) {
        Started dial(loop, viewer.connect(address, alpn));
        EXPECT_EQ(failure(nextAttempt().accept()), Kind::handshake);
        EXPECT_EQ(failure(dial), Kind::handshake);
    }
}

// Another computer on the network may hold one of the addresses, or claim that it is the host: the key keeps it out,
// and must not keep the host out as well.
TEST_F(Endpoints, ANodeWithAnotherKeyIsLeftAndTheDialGoesOnAtTheOtherAddresses) {
    const Endpoint impostor = bindOnLoopback();
    EndpointAddress address = host.address();
    address.directAddresses.insert(address.directAddresses.begin(), impostor.boundSockets()[0]);
    Started dial(loop, viewer.connect(address, testAlpn));

    // It answers first: the host takes its attempts only once the dialler has found the other out.
    Incoming attempt = await(loop, impostor.acceptNext()).value();
    while (!attempt.isRemoteAddressValidated()) {
        attempt.retry();
        attempt = await(loop, impostor.acceptNext()).value();
    }
    EXPECT_EQ(failure(attempt.accept()), Kind::handshake);
    Started accepted(loop, acceptOne(host));
    ASSERT_TRUE(loop.runUntil([&] { return dial.isDone(); }));
    const Connection connection = dial.result();
    EXPECT_EQ(connection.remoteNodeId(), host.nodeId());
    EXPECT_EQ(selectedPath(connection).remoteAddress, host.boundSockets()[0].text());
}

TEST_F(Endpoints, ADialWithNothingToTryFailsAtOnceAndAnUnknownRelayIsNotTried) {
    EXPECT_EQ(failure(viewer.connect({host.nodeId()}, testAlpn)), Kind::noRoute);
    EXPECT_EQ(failure(viewer.connect({host.nodeId(), "http://127.0.0.1:9"}, testAlpn)), Kind::noRoute);
}

TEST_F(Endpoints, AStreamCarriesMoreThanItsWindowInOrderAndEndsWithAnEmptyRead) {
    const Session session = openSession(loop, viewer, host);
    const Base::Bytes sent = Base::randomBytes(5 << 20);
    const auto write = [&]() -> Base::Task<> {
        co_await session.hostStream.sendSide().writeAll({sent.begin(), sent.end() - 3});
        co_await session.hostStream.sendSide().writeAll({sent.end() - 3, sent.end()});
        session.hostStream.sendSide().finish();
    };
    const Started writing(loop, write());

    EXPECT_TRUE(await(loop, readToEnd(session.viewerStream.receiveSide())) == sent);
    EXPECT_EQ(failure(session.hostStream.sendSide().writeAll({1})), Kind::stream);
}

TEST_F(Endpoints, APeerThatReadsNothingStallsTheWriterButNotTheDatagrams) {
    const Session session = openSession(loop, viewer, host);
    await(loop, session.hostStream.sendSide().writeAll(Base::Bytes(3 << 20)));
    const Started blocked(loop, session.hostStream.sendSide().writeAll({1}));

    VideoFeed video(loop, session);
    EXPECT_TRUE(loop.runUntil([&] { return video.receivedDatagrams() > 300; }));
    EXPECT_FALSE(blocked.isDone());
}

TEST_F(Endpoints, ASecondStreamWaitsUntilThePeerAllowsIt) {
    const Session session = openSession(loop, viewer, host);
    Started second(loop, session.viewer.openBidirectionalStream());
    ASSERT_TRUE(VideoFeed(loop, session).flows());
    EXPECT_FALSE(second.isDone());

    session.host.setMaxIncomingBidirectionalStreams(2);
    ASSERT_TRUE(loop.runUntil([&] { return second.isDone(); }));
    await(loop, second.result().sendSide().writeAll({7}));
    const BidirectionalStream accepted = await(loop, session.host.acceptBidirectionalStream());
    EXPECT_EQ(await(loop, accepted.receiveSide().read(9)), Base::Bytes{7});
}

TEST_F(Endpoints, ThePeerReadsTheLastWordsAndThenTheCloseCode) {
    for (const std::uint64_t code : {0, 1}) {
        const Session session = openSession(loop, viewer, host);
        await(loop, session.hostStream.sendSide().writeAll({42}));
        session.host.close(code);

        EXPECT_EQ(await(loop, session.viewer.closed()).closeCode(), code);
        EXPECT_EQ(await(loop, session.viewerStream.receiveSide().read(9)), Base::Bytes{42});
        EXPECT_EQ(failure(session.viewerStream.receiveSide().read(9)), Kind::closedByPeer);
        EXPECT_EQ(failure(session.host.sendDatagram({1})), Kind::closedLocally);
        Base::Bytes late{1};
        EXPECT_FALSE(session.host.trySendDatagram(late));
        EXPECT_TRUE(session.viewer.paths().empty());
    }
}

TEST_F(Endpoints, DroppingTheLastHandleClosesTheConnection) {
    const Connection viewerEnd = openSession(loop, viewer, host).viewer;
    EXPECT_EQ(await(loop, viewerEnd.closed()).closeCode(), 0U);
}

TEST_F(Endpoints, ClosingEndsConnectionsAndWaitsAndFreesThePort) {
    const Session session = openSession(loop, viewer, host);
    Started online(loop, host.online());
    Started read(loop, session.hostStream.receiveSide().read(1));
    await(loop, host.close());

    EXPECT_EQ(failure(online), std::nullopt);
    EXPECT_EQ(failure(read), Kind::closedLocally);
    EXPECT_FALSE(await(loop, host.acceptNext()));
    EXPECT_EQ(failure(host.connect(viewer.address(), testAlpn)), Kind::closedLocally);
    EXPECT_EQ(await(loop, session.viewer.closed()).closeCode(), 0U);
    const std::vector<SocketAddress> sockets = host.boundSockets();
    EXPECT_EQ(bindEndpoint({.bindAddress = sockets[0]}).boundSockets(), sockets);
}

TEST_F(Endpoints, DatagramsOfEverySizeUpToTheMaximumCrossAndALargerOneSpoilsItsBatch) {
    const Session session = openSession(loop, viewer, host);
    const std::size_t largest = session.host.maxDatagramSize().value();
    ASSERT_GE(largest, 1100U);

    EXPECT_EQ(failure(session.host.sendDatagrams({{1}, Base::Bytes(largest + 1)})), Kind::datagramTooLarge);
    for (const std::size_t size : {std::size_t{0}, std::size_t{2}, largest}) {
        const Base::Bytes datagram = Base::randomBytes(size);
        await(loop, session.host.sendDatagram(datagram));
        EXPECT_EQ(await(loop, session.viewer.readDatagram()), datagram);
    }

    // At once, until the send buffer is full.
    Base::Bytes tooLarge(largest + 1);
    EXPECT_THROW(session.host.trySendDatagram(tooLarge), Error);
    const Base::Bytes first = Base::randomBytes(largest);
    Base::Bytes datagram = first;
    ASSERT_TRUE(session.host.trySendDatagram(datagram));
    EXPECT_EQ(await(loop, session.viewer.readDatagram()), first);
    std::size_t taken = 0;
    while (taken < 100'000 && session.host.trySendDatagram(datagram = Base::Bytes(largest))) {
        ++taken;
    }
    EXPECT_LT(taken, 100'000U);
}

// A packet's first byte is partly random, and so is whether ngtcp2 wants to make it look like a probe's.
TEST_F(Endpoints, NoPacketOfAnyConnectionIsMistakenForAProbe) {
    for (int connection = 0; connection < 12; ++connection) {
        const Session session = openSession(loop, viewer, host);
        const auto received = std::make_shared<std::atomic<int>>();
        session.viewer.setDatagramHandler([received](Base::ByteView) { ++*received; });
        await(loop, session.host.sendDatagrams(std::vector(100, Base::Bytes(1000))));
        ASSERT_TRUE(eventually([&] { return *received == 100; }));
    }
}

TEST_F(Endpoints, DatagramsThatNobodyReadsAreNotHoarded) {
    const Session session = openSession(loop, viewer, host);
    const std::uint64_t emptyBuffer = session.viewer.datagramSendBufferSpace();
    await(loop, session.viewer.sendDatagrams(std::vector(3000, Base::Bytes(1000))));
    await(loop, session.viewer.datagramBacklogAtMost(0));
    EXPECT_EQ(session.viewer.datagramSendBufferSpace(), emptyBuffer);
    session.viewer.close(0);
    await(loop, session.host.closed());

    int kept = 0;
    while (!failure(session.host.readDatagram())) {
        ++kept;
    }
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 66);
}

TEST_F(Endpoints, AHandlerMayOwnTheLastHandleOfItsEndpoint) {
    const Session session = openSession(loop, viewer, host);
    const auto witness = std::make_shared<int>();
    session.viewer.setDatagramHandler([owned = viewer, witness](Base::ByteView) {});
    viewer = host;

    session.host.close(0);
    EXPECT_TRUE(eventually([&] { return witness.use_count() == 1; }));
}

} // namespace
} // namespace Quon

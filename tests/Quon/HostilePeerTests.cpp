#include "Base/Crypto.h"
#include "Quon/Io/NativeAddress.h"
#include "Quon/Links/ProbeCipher.h"
#include "Quon/Quic/QuicSession.h"
#include "support/Await.h"
#include "support/Quon/Endpoints.h"

#include <gtest/gtest.h>

namespace Quon {
namespace {

using namespace Testing;

class RawSocket {
public:
    RawSocket(const std::string& ip, const SocketAddress& peer) : descriptor_(socket(AF_INET, SOCK_DGRAM, 0)) {
        NativeAddress local(SocketAddress::fromText(ip + ":0"));
        NativeAddress remote(peer);
        EXPECT_EQ(bind(descriptor_.get(), local.get(), local.size), 0);
        EXPECT_EQ(connect(descriptor_.get(), remote.get(), remote.size), 0);
    }

    void send(Base::ByteView packet) const { ::send(descriptor_.get(), packet.data(), packet.size(), 0); }

    /// Empty when nothing waits.
    [[nodiscard]] Base::Bytes receive() const {
        Base::Bytes packet(1500);
        packet.resize(std::max<ssize_t>(recv(descriptor_.get(), packet.data(), packet.size(), MSG_DONTWAIT), 0));
        return packet;
    }

private:
    Base::FileDescriptor descriptor_;
};

/// A dialler whose key and every packet are in the test's hands.
class RawDialler {
public:
    RawDialler(const TlsIdentity& identity, const NodeId& host)
        : session(listener_, identity, host, testAlpn, Clock::now()) {}

    void speak(const RawSocket& socket) {
        session.expire(Clock::now());
        session.flush(Clock::now(), [&](Base::ByteView packet) { socket.send(packet); });
    }

    /// Answers whether the handshake has moved on.
    bool listen(const RawSocket& socket) {
        const Base::Bytes packet = socket.receive();
        return destinationOf(packet) && !ProbeCipher::routeOf(packet) && session.receive(packet, Clock::now());
    }

    [[nodiscard]] bool converse(const RawSocket& socket, const std::function<bool()>& isDone) {
        return eventually([&] {
            speak(socket);
            listen(socket);
            return isDone();
        });
    }

private:
    QuicSession::Listener listener_;

public:
    QuicSession session;
};

class HostilePeer : public testing::Test {
protected:
    Incoming nextAttempt() { return await(loop, host.acceptNext()).value(); }

    Base::EventLoop loop;
    const Endpoint host = bindOnLoopback();
    const SocketAddress hostAddress = host.boundSockets()[0];
    const SecretKey key = SecretKey::generate();
    const TlsIdentity honest{key.nodeId(), key};
};

TEST_F(HostilePeer, OnlyADiallerThatHoldsTheKeyItShowsIsAccepted) {
    const TlsIdentity keyless;
    const TlsIdentity forged(SecretKey::generate().nodeId(), key);
    for (const TlsIdentity* identity : {&honest, &keyless, &forged}) {
        const RawSocket socket("127.0.0.1", hostAddress);
        RawDialler dialler(*identity, host.nodeId());
        dialler.speak(socket);
        Started accepting(loop, nextAttempt().accept());
        const auto diallersFailure = failureOf([&] {
            EXPECT_TRUE(dialler.converse(socket, [&] {
                loop.runOnce();
                return dialler.session.isEstablished();
            }));
        });

        ASSERT_TRUE(loop.runUntil([&] { return accepting.isDone(); }));
        const auto expected = identity == &honest ? std::nullopt : std::optional(Error::Kind::handshake);
        EXPECT_EQ(failureOf([&] { accepting.result(); }), expected);
        EXPECT_EQ(diallersFailure, expected);
    }
}

TEST_F(HostilePeer, ARetryTokenIsWorthlessFromAnotherAddress) {
    const RawSocket first("127.0.0.1", hostAddress);
    RawDialler dialler(honest, host.nodeId());
    dialler.speak(first);
    nextAttempt().retry();
    ASSERT_TRUE(eventually([&] { return dialler.listen(first); }));

    const RawSocket second("127.0.0.2", hostAddress);
    EXPECT_EQ(failureOf([&] { (void)dialler.converse(second, [] { return false; }); }), Error::Kind::refused);
}

TEST_F(HostilePeer, AFloodOfGarbageAndAttemptsIsBoundedAndShutsNobodyOut) {
    for (int sender = 1; sender <= 100; ++sender) {
        const RawSocket socket("127.0.1." + std::to_string(sender), hostAddress);
        for (int round = 0; round < 5; ++round) {
            socket.send(Base::randomBytes(round * 300 + 1));
            RawDialler(honest, host.nodeId()).speak(socket);
        }
    }

    // Nobody takes the flood off the queue, and yet the endpoint has a real dialler prove its address.
    const RawSocket socket("127.0.0.1", hostAddress);
    RawDialler dialler(honest, host.nodeId());
    ASSERT_TRUE(eventually([&] {
        dialler.speak(socket);
        return dialler.listen(socket);
    }));
    dialler.speak(socket);

    std::vector<Incoming> attempts{nextAttempt()};
    while (!attempts.back().isRemoteAddressValidated()) {
        attempts.push_back(nextAttempt());
    }
    EXPECT_EQ(attempts.size(), 65U);
    const Started accepting(loop, attempts.back().accept());
    EXPECT_TRUE(dialler.converse(socket, [&] {
        loop.runOnce();
        return dialler.session.isEstablished();
    }));
}

TEST_F(HostilePeer, PacketsFromHereAndThereNeitherHarmNorDivertAConnection) {
    const RawSocket socket("127.0.0.1", hostAddress);
    RawDialler dialler(honest, host.nodeId());
    Started accepting(loop, acceptOne(host));
    ASSERT_TRUE(dialler.converse(socket, [&] {
        loop.runOnce();
        return dialler.session.isEstablished() && accepting.isDone();
    }));
    const Connection connection = accepting.result();
    std::atomic<int> newest = 0;
    connection.setDatagramHandler([&](Base::ByteView datagram) { newest = std::max<int>(newest, datagram[0]); });

    const std::vector<PathSnapshot> paths = connection.paths();
    const RawSocket elsewhere("127.0.0.2", hostAddress);
    for (std::uint8_t round = 1; round <= 5; ++round) {
        dialler.session.outgoing().queueDatagram({round});
        ASSERT_TRUE(eventually([&] {
            dialler.speak(round % 2 == 0 ? socket : elsewhere);
            dialler.listen(socket);
            return newest == round;
        }));
    }
    EXPECT_EQ(connection.paths(), paths);
    await(loop, host.close());
}

TEST(Probes, AreOpenedOnceAndOnlyUnchangedByTheOtherSide) {
    const Base::Bytes secret = Base::randomBytes(ProbeCipher::secretSize);
    ProbeCipher dialler(secret, true);
    ProbeCipher acceptor(secret, false);
    const Base::Bytes first = dialler.seal(7, Ping{1, 2, true});
    const Base::Bytes second = dialler.seal(7, Pong{3, 4});

    for (std::size_t index = 0; index < first.size(); ++index) {
        Base::Bytes changed = first;
        changed[index] ^= 1;
        EXPECT_FALSE(acceptor.open(changed)) << index;
    }
    EXPECT_FALSE(dialler.open(first)) << "reflected";
    EXPECT_TRUE(acceptor.open(second));
    EXPECT_TRUE(acceptor.open(first)) << "overtaken";
    EXPECT_FALSE(acceptor.open(first)) << "replayed";
}

} // namespace
} // namespace Quon

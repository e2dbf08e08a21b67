/*
 * Starts the relay with chosen options inside a network namespace and talks to it as nodes do,
 * with garbage and silence mixed in. The fixture holds what its tests share: the relay, its
 * certificate, the TLS context and a reactor. A test calls start() first, then connects RawNodes
 * through visitor() or bare sockets through dial(). Much of the checking is indirect: a later
 * packet that gets through, or a byte count, shows that something else was dropped. The command
 * line test runs the program by itself and compares its exit status and output.
 */
#include "Base/Crypto.h"
#include "Quon/Io/NativeAddress.h"
#include "support/Await.h"
#include "support/Quon/RawNode.h"
#include "support/Quon/TestRelay.h"

#include <gtest/gtest.h>

namespace Relay {
namespace {

using namespace Testing;
using namespace Quon::RelayFrames;

class RelayServer : public testing::Test {
protected:
    RelayServer() {
        // tls is an optional so that it can be built here, after trust() has run, and not earlier
        // in the initializer list.
        certificate.trust();
        tls = Quon::TlsContext::forNode();
    }

    // The optional is dereferenced unchecked, so a test on this fixture must have started a relay
    // by the time it ends.
    void TearDown() override { relay->stop(); }

    void start(const std::vector<std::string>& limits = {}) {
        std::vector<std::string> options = certificate.options();
        options.insert(options.end(), limits.begin(), limits.end());
        relay.emplace(computer, "127.0.0.1", options);
    }

    RawNode visitor() { return {reactor, relay->url(), *tls}; }

    // The wait ends once the receiver's last packet has this sender and text. Repeating the text
    // that it got last would match before anything arrives, so successive calls need different
    // texts.
    bool reaches(RawNode& sender, const RawNode& receiver, const std::string& text) {
        sender.sendTo(receiver, Base::asBytes(text));
        return runUntil(reactor, [&] { return receiver.lastPacket == std::pair(sender.id, text); });
    }

    [[nodiscard]] Base::FileDescriptor dial(int type, const std::string& from = "127.0.0.1:0") const {
        Base::FileDescriptor descriptor(socket(AF_INET, type, 0));
        Quon::NativeAddress local(Quon::SocketAddress::fromText(from));
        Quon::NativeAddress remote(relay->address());
        const timeval patience{.tv_sec = 20};
        setsockopt(descriptor.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        EXPECT_EQ(bind(descriptor.get(), local.get(), local.size), 0);
        EXPECT_EQ(::connect(descriptor.get(), remote.get(), remote.size), 0);
        return descriptor;
    }

    // Whatever came before the close is read and dropped. Then 0 is an orderly close and
    // ECONNRESET an abrupt one, while a timeout sets another errno and counts as still connected.
    static bool isHungUp(const Base::FileDescriptor& tcp) {
        std::array<char, 100> ignored{};
        ssize_t result = 0;
        while ((result = read(tcp.get(), ignored.data(), ignored.size())) > 0) {
        }
        return result == 0 || errno == ECONNRESET;
    }

    // Declaration order matters: visit is made from computer, and since members are destroyed in
    // reverse, the reactor and the relay go before visit and computer do.
    NetworkNamespace computer;
    Base::Hold visit = computer.enter();
    RelayCertificate certificate{"IP:127.0.0.1"};
    std::optional<Quon::TlsContext> tls;
    std::optional<TestRelay> relay;
    Quon::Reactor reactor;
};

TEST_F(RelayServer, APacketBearsItsSendersKeyAndTheNewestLoginOfAKeyGetsIt) {
    start();
    RawNode alice = visitor();
    RawNode bob = visitor();
    alice.logIn();
    alice.sendTo(bob, Base::asBytes("nobody there yet"));
    bob.logIn();
    EXPECT_TRUE(reaches(alice, bob, "hello"));

    RawNode bobAgain = visitor();
    bobAgain.key = bob.key;
    bobAgain.id = bob.id;
    bobAgain.logIn();
    EXPECT_TRUE(bob.isHungUpOn());
    EXPECT_TRUE(reaches(alice, bobAgain, "again"));
}

TEST_F(RelayServer, NobodyLogsInOrSendsAsAKeyThatItDoesNotHold) {
    for (const bool isPlain : {false, true}) {
        // start() returns void and emplace() a reference, so the cast is needed to give both
        // branches the same type.
        isPlain ? (void)relay.emplace(computer, "127.0.0.1", std::vector<std::string>{"--plain"}) : start();
        RawNode victim = visitor();
        RawNode friendly = visitor();
        victim.logIn();
        friendly.logIn();

        // Each entry claims the victim's id with a signature that doesn't fit: one made with the
        // thief's key, one made for the victim's own challenge, and one made with the right key
        // over the thief's challenge but bound to another host name.
        const std::pair<const char*, std::function<Login(const RawNode&)>> attacks[] = {
            {"own signature", [&](const RawNode& thief) { return Login{victim.id, thief.login().signature}; }},
            {"replay", [&](const RawNode&) { return victim.login(); }},
            {"challenge passed on by another relay",
             [&](const RawNode& thief) {
                 const Base::Bytes binding = victim.socket.loginBinding("evil.example:80");
                 return Login{victim.id, victim.key.sign(Quon::loginStatement(*thief.challenge, binding))};
             }},
        };
        for (const auto& [name, forge] : attacks) {
            RawNode thief = visitor();
            ASSERT_TRUE(thief.isChallenged());
            EXPECT_FALSE(thief.isWelcomedAfter(forge(thief))) << name;
            EXPECT_TRUE(thief.isClosed) << name;
        }

        RawNode stranger = visitor();
        ASSERT_TRUE(stranger.isChallenged());
        stranger.sendTo(victim, Base::asBytes("without logging in"));
        EXPECT_TRUE(stranger.isHungUpOn());

        EXPECT_TRUE(reaches(friendly, victim, "ok"));
        // Two bytes are just the "ok" above, so nothing that the stranger sent was passed on.
        EXPECT_EQ(victim.receivedBytes, 2U);
    }
}

TEST_F(RelayServer, GarbageEndsOnlyItsOwnConnection) {
    start();
    RawNode bystander = visitor();
    bystander.logIn();

    const Base::FileDescriptor tcp = dial(SOCK_STREAM);
    Base::writeAll(tcp.get(), Base::asBytes("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(isHungUp(tcp));

    Base::Bytes overlongMessage;
    // Each frame has an acceptable payload of 1000 bytes; only their sum exceeds the limit.
    // overlongPacket is the opposite case, a single payload that is too long.
    while (overlongMessage.size() <= Quon::largestRelayMessage) {
        Base::append(overlongMessage, Quon::encodeRelayFrame(Packet{bystander.id, Base::Bytes(1000)}));
    }
    const Base::Bytes overlongPacket = Quon::encodeRelayFrame(Packet{bystander.id, Base::Bytes(1401)});
    for (const Base::Bytes& garbage : {Base::Bytes{4, 0, 40, 1}, overlongPacket, overlongMessage}) {
        RawNode vandal = visitor();
        vandal.logIn();
        vandal.socket.send(garbage);
        EXPECT_TRUE(vandal.isHungUpOn()) << garbage.size();
    }
    EXPECT_TRUE(reaches(bystander, bystander, "ok"));
    // The overlong packets were addressed to the bystander, so a count of 2, the length of "ok",
    // shows that none was delivered.
    EXPECT_EQ(bystander.receivedBytes, 2U);
}

TEST_F(RelayServer, OverUdpItAnswersOnlyFullRequestsAndNeverWithMore) {
    start();
    const Base::FileDescriptor udp = dial(SOCK_DGRAM, "127.0.0.7:4711");
    const Base::Bytes request = Quon::encodeReflectionRequest({1});
    Base::writeAll(udp.get(), Base::Bytes(100, 0x55));
    // Neither the 100 filler bytes nor this truncated request may be answered. A reply to it would
    // be read first and carry id 2, failing the check for id 1.
    Base::writeAll(udp.get(), Base::ByteView(Quon::encodeReflectionRequest({2})).first(13));
    Base::writeAll(udp.get(), request);

    Base::Bytes reply(1500);
    // A read that times out returns -1, which would become a huge size if it weren't raised to 0.
    reply.resize(std::max<ssize_t>(read(udp.get(), reply.data(), reply.size()), 0));
    const Quon::Reflection reflection = Quon::decodeReflection(reply).value();
    EXPECT_EQ(reflection.id, Quon::ReflectionId{1});
    EXPECT_EQ(reflection.address.text(), "127.0.0.7:4711");
    EXPECT_LE(reply.size(), request.size());
}

TEST_F(RelayServer, ConnectionsAreLimitedPerAddressAndInAllAndTheirPlacesComeBack) {
    start({"--max-connections", "3", "--max-per-address", "2", "--login-seconds", "100"});
    RawNode first = visitor();
    RawNode second = visitor();
    first.logIn();
    second.logIn();
    EXPECT_FALSE(visitor().isChallenged());

    const Base::FileDescriptor third = dial(SOCK_STREAM, "127.0.0.2:0");
    EXPECT_TRUE(isHungUp(dial(SOCK_STREAM, "127.0.0.3:0")));
    char ignored = 0;
    // Without waiting, an open connection with nothing to read gives -1, whereas a closed one
    // would give 0.
    EXPECT_EQ(recv(third.get(), &ignored, 1, MSG_DONTWAIT), -1) << "the third was within the limits";

    second.socket.send(Base::Bytes{4});
    ASSERT_TRUE(second.isHungUpOn());
    EXPECT_TRUE(visitor().isChallenged());
}

TEST_F(RelayServer, OnlyThoseWhoLogInMayStay) {
    start({"--login-seconds", "2"});
    RawNode member = visitor();
    member.logIn();
    const Base::FileDescriptor mute = dial(SOCK_STREAM);
    RawNode idler = visitor();
    ASSERT_TRUE(idler.isChallenged());

    EXPECT_TRUE(idler.isHungUpOn());
    EXPECT_TRUE(isHungUp(mute));
    EXPECT_TRUE(reaches(member, member, "still here"));
}

TEST_F(RelayServer, ANodeThatNeverReadsHoldsNobodyUpAndIsNotBufferedFor) {
    start();
    Quon::Reactor sleepersReactor;
    RawNode sleeper(sleepersReactor, relay->url(), *tls);
    RawNode sender = visitor();
    RawNode other = visitor();
    for (RawNode* node : {&sleeper, &sender, &other}) {
        node->logIn();
    }

    const Base::Bytes payload(1000);
    for (int round = 0; round < 100; ++round) {
        for (int count = 0; count < 200; ++count) {
            sender.sendTo(sleeper, payload);
        }
        ASSERT_TRUE(reaches(sender, other, std::to_string(round)));
    }

    // The sleeper's reactor hasn't run since the login, so its packets have piled up or been
    // dropped. It writes to itself at every check because a single packet could be dropped too,
    // and a connection closed by the relay is also accepted.
    ASSERT_TRUE(runUntil(sleepersReactor, [&] {
        sleeper.sendTo(sleeper, Base::asBytes("awake"));
        return sleeper.lastPacket.second == "awake" || sleeper.isClosed;
    }));
    EXPECT_LT(sleeper.receivedBytes, 5'000'000U) << "of 20 MB";
}

TEST(RelayCommandLine, SaysWhatIsWrong) {
    const RelayCertificate one("DNS:a");
    const RelayCertificate other("DNS:b");
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } cases[] = {
        {{"--help"}, 0, "--certificate FILE"},
        {{}, 2, "--listen is missing"},
        {{"--listen"}, 2, "--listen needs a value"},
        {{"--listen", "127.0.0.1:0"}, 2, "either --certificate and --key, or --plain"},
        {{"--plain", "--max-connections", "many"}, 2, "takes a positive number"},
        {{"--plain", "--listen", "192.0.2.1:7"}, 1, "192.0.2.1:7"},
        {{"--listen", "127.0.0.1:0", "--certificate", "/missing.pem", "--key", "k"}, 1, "/missing.pem: No such file"},
        {{"--listen", "127.0.0.1:0", "--certificate", one.file(), "--key", other.options().back()}, 1, "key.pem"},
    };
    // The bindings are copies because the program's path is inserted in front of the arguments,
    // which are const in the table.
    for (auto [arguments, status, says] : cases) {
        arguments.insert(arguments.begin(), builtProgram("cavuno-relay"));
        Process relay({arguments});
        EXPECT_EQ(relay.wait(), status) << says;
        EXPECT_NE((relay.output() + relay.errors()).find(says), std::string::npos) << relay.errors();
    }
}

} // namespace
} // namespace Relay

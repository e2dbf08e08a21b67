#include "Base/Crypto.h"
#include "Base/TaskScope.h"
#include "NodeFixture.h"
#include "Quon/Io/NativeAddress.h"
#include "WimbraKit/Protocol/MessageCodec.h"

#include <future>

namespace GlissarkNet {
namespace {

using Counts = SlotCounts::Counts;
namespace Messages = WimbraKit::Messages;

std::string attackerIP(int number) {
    return "127.0.1." + std::to_string(number);
}

/// Attackers dial from 127.0.1.0/24, and a firewall decides how much of the host's answers they hear.
class Admission : public NodeFixture {
protected:
    Base::Hold attackersHearNothing() const { return computer.drop("ip daddr 127.0.1.0/24"); }

    /// They prove their address and then fall silent, in the middle of the handshake.
    Base::Hold attackersHearOnlyRetries() const {
        return computer.drop("ip daddr 127.0.1.0/24 meta l4proto udp @th,64,8 & 0xb0 != 0xb0");
    }

    void attackFrom(const std::string& ip) {
        attacks_.spawn([this, endpoint = bindRaw(ip)]() -> Base::Task<> {
            try {
                co_await dial(endpoint);
            } catch (const Quon::Error&) {
            }
        });
    }

    /// The close code, which can overtake the end of the dial.
    std::optional<std::uint64_t> turnedAwayWith(const std::string& ip, std::optional<Base::Bytes> key = std::nullopt) {
        try {
            return closeCode(connectRaw(ip, std::move(key)));
        } catch (const Quon::Error& error) {
            return error.closeCode();
        }
    }

    Base::FileDescriptor socketAt(const std::string& address) const {
        const Base::Hold visit = computer.enter();
        Base::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM, 0));
        Quon::NativeAddress local(Quon::SocketAddress::fromText(address));
        EXPECT_EQ(::bind(socket.get(), local.get(), local.size), 0);
        return socket;
    }

    /// A genuine first packet of a dial.
    Base::Bytes recordOpeningPacket() {
        const std::string trapAddress = "127.0.3.1:4000";
        const Base::FileDescriptor trap = socketAt(trapAddress);
        const Testing::Started dialling(
            executor, viewer->connect(GlissarkNode::ticketForNodeID(host->nodeID()), {trapAddress}, false, {}));
        Base::Bytes packet(1200);
        EXPECT_TRUE(runUntil([&] { return ::recv(trap.get(), packet.data(), packet.size(), MSG_DONTWAIT) == 1200; }));
        return packet;
    }

    /// Ten thousand packets from a hundred addresses: garbage, and openings under ever new connection IDs.
    void flood(Base::Bytes opening) const {
        Quon::NativeAddress target(hostAddress);
        for (int sender = 1; sender <= 100; ++sender) {
            const Base::FileDescriptor socket = socketAt("127.0.2." + std::to_string(sender) + ":0");
            for (int round = 0; round < 50; ++round) {
                Base::fillRandom(std::span(opening).subspan(6, 8));
                for (const Base::Bytes& packet : {opening, Base::randomBytes(1 + round * 25)}) {
                    ::sendto(socket.get(), packet.data(), packet.size(), 0, target.get(), target.size);
                }
            }
        }
    }

private:
    Base::TaskScope attacks_{executor};
};

TEST_F(Admission, APeerThatTheHostLeavesUnsettledIsClosedTenSecondsAfterItArrived) {
    const Pair ignored = connect(*viewer);
    const RawPeer streamless = connectRaw("127.0.0.2");
    const RawPeer held = connectRaw("127.0.0.3");
    const auto [heldStream, heldChannel] = openStream(held);
    heldChannel->holdForPrompt();
    ASSERT_TRUE(slotsReach("unauthenticated", 2));
    const Base::Hold firewall = attackersHearOnlyRetries();
    attackFrom(attackerIP(1));
    ASSERT_TRUE(slotsReach("handshakes", 1));

    executor.advance(9999ms);
    await(ignored.host->send(Messages::Pause{}));
    EXPECT_TRUE(await(ignored.viewer->incoming().next()));
    EXPECT_EQ(slots()["handshakes"], 1);

    executor.advance(1ms);
    EXPECT_EQ(slots()["handshakes"], 0);
    EXPECT_THROW(await(ignored.viewer->incoming().next()), Quon::Error);
    EXPECT_EQ(closeCode(streamless), 1);
    EXPECT_TRUE(slotsReach("unauthenticated", 0));
    // The attacker's retransmissions count as new attempts until it gives up.
    EXPECT_TRUE(runUntil([&] {
        executor.advance(10s);
        return slots().empty();
    }));

    await(heldStream.writeAll(WimbraKit::MessageCodec::encode(Messages::Pause{})));
    EXPECT_TRUE(await(heldChannel->incoming().next()));
}

TEST_F(Admission, StrangersAreLimitedByNodeByAddressAndInAllButAnApprovedPeerIsNot) {
    const Base::Bytes key = Base::randomBytes(32);
    std::vector<RawPeer> waiting{connectRaw("127.0.0.2", key)};
    ASSERT_TRUE(slotsReach("unauthenticated", 1));
    EXPECT_EQ(turnedAwayWith("127.0.0.3", key), 1);

    waiting.push_back(connectRaw("127.0.0.2"));
    EXPECT_EQ(turnedAwayWith("127.0.0.2"), std::nullopt) << "before the handshake";

    waiting.push_back(connectRaw("127.0.0.3"));
    waiting.push_back(connectRaw("127.0.0.4"));
    ASSERT_TRUE(slotsReach("unauthenticated", 4));
    const Counts full = slots();
    EXPECT_EQ(turnedAwayWith("127.0.0.5"), 1);

    host->setApprovedNodeIDs({viewer->nodeID()});
    const Pair approved = connect(*viewer);
    EXPECT_EQ(slots(), full);

    waiting.clear();
    EXPECT_TRUE(allSlotsComeBack());
}

TEST_F(Admission, AnAddressThatHasNotBeenProvedTakesNoSlot) {
    const Base::Hold firewall = attackersHearNothing();
    const Base::Bytes opening = recordOpeningPacket();
    Quon::NativeAddress target(hostAddress);
    ::sendto(socketAt(attackerIP(1) + ":0").get(), opening.data(), opening.size(), 0, target.get(), target.size);

    // Attempts are taken in order, so the forged one has been dealt with by the end of this.
    connect(*viewer).host->authenticate();
    EXPECT_EQ(slots(), Counts{});
}

TEST_F(Admission, WhenNobodyListensAnyMoreWaitingPeersAreLetGo) {
    const RawPeer peer = connectRaw("127.0.0.2");
    ASSERT_TRUE(slotsReach("unauthenticated", 1));
    accepted.reset();
    EXPECT_EQ(closeCode(peer), 0);
    EXPECT_TRUE(allSlotsComeBack());
}

TEST_F(Admission, AnApprovedPeerGetsThroughAFloodThatLeavesMemoryFlat) {
    host->setApprovedNodeIDs({viewer->nodeID()});
    connect(*viewer);
    const Base::Bytes opening = recordOpeningPacket();

    const Base::Hold firewall = attackersHearOnlyRetries();
    for (int attacker = 1; attacker <= 20; ++attacker) {
        attackFrom(attackerIP(attacker));
    }
    ASSERT_TRUE(slotsReach("handshakes", 16));
    EXPECT_THROW(connectRaw("127.0.0.2"), Quon::Error) << "the strangers' pool is exhausted";

    const auto connectDuringAFlood = [&] {
        const auto flooding = std::async(std::launch::async, [&] { flood(opening); });
        EXPECT_EQ(connect(*viewer).host->remoteNodeID(), viewer->nodeID());
        EXPECT_TRUE(runUntil([&] { return flooding.wait_for(0s) == std::future_status::ready; }));
    };
    connectDuringAFlood();
    const std::int64_t before = heapBytes();
    connectDuringAFlood();
    connectDuringAFlood();
    // Keeping the openings alone would take 12 MB.
    EXPECT_LT(heapBytes() - before, 1'000'000);
    EXPECT_LE(slots()["handshakes"], 16);
}

TEST_F(Admission, AStrangersDatagramsAreNeitherKeptNorDelivered) {
    const RawPeer stranger = connectRaw("127.0.0.2");
    const auto [stream, channel] = openStream(stranger);
    Base::Bytes audio{1};
    Base::append(audio, WimbraKit::MessageCodec::encode(Messages::AudioFrame{{}, Base::Bytes(1000), std::nullopt}));

    const std::int64_t before = heapBytes();
    for (int megabyte = 0; megabyte < 10; ++megabyte) {
        await(stranger.connection.sendDatagrams(std::vector(1000, audio)));
        await(stranger.connection.datagramBacklogAtMost(0));
    }
    await(stream.writeAll(WimbraKit::MessageCodec::encode(Messages::Pause{})));
    EXPECT_EQ(await(channel->incoming().next()), WimbraKit::Message(Messages::Pause{}));
    EXPECT_LT(heapBytes() - before, 2'000'000);
}

TEST_F(Admission, AStrangerWhoTalksFasterThanTheHostListensIsSlowedDownAndLosesNothing) {
    constexpr std::size_t messageCount = 60'000;
    const RawPeer stranger = connectRaw("127.0.0.2");
    const auto [stream, channel] = openStream(stranger);
    channel->holdForPrompt();
    const Base::Bytes tiny = WimbraKit::MessageCodec::encode(Messages::Pause{});
    Base::Bytes chatter;
    for (std::size_t index = 0; index < messageCount; ++index) {
        Base::append(chatter, tiny);
    }
    await(stream.writeAll(chatter));
    stream.finish();

    std::size_t heard = 0;
    std::size_t longestBacklog = 0;
    const auto listen = [&]() -> Base::Task<> {
        while (co_await channel->incoming().next()) {
            ++heard;
            longestBacklog = std::max(longestBacklog, channel->incoming().size());
        }
    };
    const Testing::Started listener(executor, listen());
    ASSERT_TRUE(runUntil([&] {
        executor.advance(10ms);
        return listener.isDone();
    }));
    EXPECT_EQ(heard, messageCount);
    EXPECT_LT(longestBacklog, 65'536 / tiny.size() + 1000) << "little more than one read";
}

} // namespace
} // namespace GlissarkNet

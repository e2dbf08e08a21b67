#include "Base/Crypto.h"
#include "NodeFixture.h"
#include "Quon/EndpointTicket.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/Net/FakeNode.h"

namespace GlissarkNet {
namespace {

using WimbraKit::Message;
using WimbraKit::MessageCodecError;
namespace Messages = WimbraKit::Messages;

using Channels = NodeFixture;

/// A clipboard message's payload is its text and nothing else.
Message withPayload(std::size_t length) {
    return Messages::Clipboard{std::string(length, 'x')};
}

Message videoFrame(std::size_t length) {
    return Messages::VideoFrame{{.isKeyframe = true}, Base::randomBytes(length)};
}

TEST_F(Channels, MessagesAudioAndFragmentedVideoCross) {
    const auto [hostEnd, viewerEnd] = connect(*viewer);
    const Message audio = Messages::AudioFrame{{}, Base::randomBytes(200), std::nullopt};
    for (const Message& message : {withPayload(1'000'000), audio, videoFrame(100'000), videoFrame(10)}) {
        SCOPED_TRACE(message.index());
        await(hostEnd->send(message));
        EXPECT_TRUE(await(viewerEnd->incoming().next()) == message);
    }

    EXPECT_EQ(hostEnd->remoteNodeID(), viewer->nodeID());
    EXPECT_EQ(viewerEnd->remoteNodeID(), host->nodeID());
    EXPECT_EQ(viewerEnd->path(), PathKind::direct);
    EXPECT_EQ(hostEnd->remoteIP(), "127.0.0.1");
    EXPECT_EQ(hostEnd->scope(), WimbraKit::NetworkScope::remote);
    interfaces.addLAN({127, 0, 0, 1});
    EXPECT_EQ(hostEnd->scope(), WimbraKit::NetworkScope::lan);
}

TEST_F(Channels, AFrameWithAMissingFragmentIsReportedWhenTheNextArrives) {
    const Base::Future<std::int64_t> lost;
    const auto [hostEnd, viewerEnd] = connect(*viewer, [lost](std::int64_t count) { lost.resolve(count); });
    EXPECT_TRUE(await(hostEnd->sendVideoFragment(hostEnd->videoFragments(videoFrame(3000)).front())));
    EXPECT_FALSE(await(hostEnd->sendVideoFragment(Base::Bytes(5000))));

    const Message next = videoFrame(3000);
    await(hostEnd->send(next));
    EXPECT_EQ(await(viewerEnd->incoming().next()), next);
    EXPECT_EQ(await(lost.value()), 1);
}

TEST_F(Channels, VideoWaitsWithItsSenderWhileTheNetworkTakesNone) {
    const auto [hostEnd, viewerEnd] = connect(*viewer);
    const Base::Hold outage = computer.cut("lo");
    std::size_t handedOver = 0;
    const auto sendAll = [&]() -> Base::Task<> {
        for (const Base::Bytes& fragment : hostEnd->videoFragments(videoFrame(1'000'000))) {
            co_await hostEnd->sendVideoFragment(fragment);
            handedOver += fragment.size();
        }
    };
    Testing::Started sender(executor, sendAll());
    executor.runUntilIdle();
    EXPECT_LT(handedOver, 100'000) << "the backlog and one congestion window";

    hostEnd->cancel();
    ASSERT_TRUE(runUntil([&] { return sender.isDone(); }));
    EXPECT_THROW(sender.result(), Quon::Error);
}

TEST_F(Channels, EndingAChannelEndsBothSidesQuietlyAfterTheLastWords) {
    const auto [hostEnd, viewerEnd] = connect(*viewer);
    await(hostEnd->send(Messages::ControlTakenOver{"Attic"}));
    hostEnd->cancel();
    EXPECT_EQ(await(hostEnd->incoming().next()), std::nullopt);
    EXPECT_EQ(await(viewerEnd->incoming().next()), Message(Messages::ControlTakenOver{"Attic"}));
    EXPECT_EQ(await(viewerEnd->incoming().next()), std::nullopt);
    EXPECT_THROW(await(viewerEnd->send(Messages::Pause{})), Quon::Error);

    const Channel abandoned = connect(*viewer).host;
    EXPECT_EQ(await(abandoned->incoming().next()), std::nullopt);
    EXPECT_TRUE(slots().empty());
}

TEST_F(Channels, AFinishedStreamEndsQuietlyAndCloseCodeOneDoesNot) {
    const RawPeer finisher = connectRaw("127.0.0.2");
    const auto [stream, finished] = openStream(finisher);
    stream.finish();
    EXPECT_EQ(await(finished->incoming().next()), std::nullopt);
    EXPECT_EQ(closeCode(finisher), 0);

    const RawPeer refuser = connectRaw("127.0.0.3");
    const Channel refused = openStream(refuser).second;
    refuser.connection.close(1);
    EXPECT_THROW(await(refused->incoming().next()), Quon::Error);
    EXPECT_TRUE(slots().empty());
}

TEST_F(Channels, AStrangerMaySend4096BytesAndNotEvenAnnounceMore) {
    const RawPeer stranger = connectRaw("127.0.0.2");
    const auto [stream, channel] = openStream(stranger);
    channel->holdForPrompt();
    await(stream.writeAll(WimbraKit::MessageCodec::encode(withPayload(4096))));
    EXPECT_EQ(await(channel->incoming().next()), withPayload(4096));

    Base::Bytes header = WimbraKit::MessageCodec::encode(withPayload(4097));
    header.resize(WimbraKit::WimbraProtocol::headerLength);
    await(stream.writeAll(header));
    try {
        await(channel->incoming().next());
        ADD_FAILURE() << "the channel went on";
    } catch (const MessageCodecError& error) {
        EXPECT_EQ(error, MessageCodecError(MessageCodecError::Kind::payloadTooLarge, 4097));
    }
    EXPECT_EQ(closeCode(stranger), 0);

    const auto [hostEnd, viewerEnd] = connect(*viewer);
    hostEnd->authenticate();
    await(viewerEnd->send(withPayload(4097)));
    EXPECT_EQ(await(hostEnd->incoming().next()), withPayload(4097));
}

TEST_F(Channels, ADialReachesOnlyTheKeyInItsTicketAndALocalOneOnlyThisNetwork) {
    const std::string impostor = GlissarkNode::ticketForNodeID(Testing::makeNodeID());
    EXPECT_THROW(await(viewer->connect(impostor, {hostAddress.text()}, false, {})), Quon::Error);
    EXPECT_TRUE(allSlotsComeBack());

    const std::string ticket = await(host->ticket());
    EXPECT_THROW(await(viewer->connect(ticket, {}, true, {})), GlissarkNode::NotOnThisNetwork);
    interfaces.addLAN({127, 0, 0, 1});
    EXPECT_EQ(await(viewer->connect(ticket, {}, true, {}))->remoteNodeID(), host->nodeID());
}

TEST_F(Channels, AnUnreachableRelayDelaysATicketOnlyAsLongAsAskedAndBlocksNoDirectDial) {
    const auto node = bindNode(GlissarkNetwork::ownRelays({"http://127.0.0.1:1", "http://127.0.0.1:2"}));
    const Testing::Started patient(executor, node->ticket());
    Testing::Started bounded(executor, node->ticket(2s));
    executor.advance(1999ms);
    EXPECT_FALSE(bounded.isDone());
    executor.advance(1ms);
    EXPECT_EQ(Quon::EndpointTicket::fromText(bounded.result()).address().relayUrl, std::nullopt);
    EXPECT_FALSE(patient.isDone());

    EXPECT_EQ(connect(*node).viewer->path(), PathKind::direct);
}

TEST_F(Channels, ClosingTheNodeEndsItsChannelsAndItsArrivals) {
    const auto [hostEnd, viewerEnd] = connect(*viewer);
    await(host->close());
    EXPECT_EQ(await(accepted->next()), std::nullopt);
    EXPECT_EQ(await(viewerEnd->incoming().next()), std::nullopt);
}

TEST_F(Channels, ASenderOnItsOwnThreadMayOutliveTheSessionAndEndTheChannel) {
    auto [hostEnd, viewerEnd] = connect(*viewer);
    Base::EventThread senderThread("sender");
    const Base::TaskHandle sender = Base::spawn(senderThread, [channel = hostEnd]() -> Base::Task<> {
        channel->authenticate();
        for (int frame = 0; frame < 10; ++frame) {
            co_await channel->send(videoFrame(10'000));
            co_await channel->send(Messages::Ping{});
        }
        channel->cancel();
    });
    std::exchange(hostEnd, nullptr)->holdForPrompt();

    while (await(viewerEnd->incoming().next())) {
    }
    await(sender.finished());
    EXPECT_TRUE(slots().empty());
}

} // namespace
} // namespace GlissarkNet

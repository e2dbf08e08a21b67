/*
 * Drives an Outbox's sender over an in-memory channel and checks the order, loss and timing of
 * what arrives. A test queues messages on the outbox, the sender task carries them to the host
 * end, and a scripted viewer records them at the other. Tasks run by hand on one executor, so a
 * test can look at the state before the sender has had its turn.
 */
#include "Cavuno/Host/Outbox.h"
#include "support/App/ScriptedViewer.h"
#include "support/Net/MemoryChannel.h"

#include <gmock/gmock.h>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using testing::ElementsAre;

class OutboxSender : public testing::Test {
public:
    void sendFrame(std::size_t bytes, bool isKeyframe = false) {
        // Numbers are used up even by frames that are later shed, so a gap in the received
        // sequences tells which were dropped.
        outbox->send(Messages::VideoFrame{{.sequence = nextSequence++, .isKeyframe = isKeyframe}, Base::Bytes(bytes)});
    }

    std::vector<std::uint32_t> receivedFrames() {
        executor.runUntilIdle();
        std::vector<std::uint32_t> sequences;
        for (const Messages::VideoFrame& frame : viewer.take<Messages::VideoFrame>()) {
            sequences.push_back(frame.header.sequence);
        }
        return sequences;
    }

    Testing::ManualExecutor executor;
    Testing::MemoryChannel::Pair ends = Testing::MemoryChannel::makePair({.onFrameLoss = [](std::int64_t) {}});
    Testing::ScriptedViewer viewer{executor, ends.viewer, "viewer"};
    /// Holds 150,000 bytes of video.
    std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>(8'000'000);
    std::uint32_t nextSequence = 0;
    int keyframeWishes = 0;
    // Declared last: it uses the members above, so it must be built after them and destroyed
    // before them.
    Base::TaskHandle sender = Base::spawn(executor, Outbox::runSender(outbox, ends.host, [this] { ++keyframeWishes; }));
};

TEST_F(OutboxSender, ControlAndSoundOvertakeAFrameThatIsGoingOut) {
    int datagrams = 0;
    ends.host->losesDatagram = [&](Base::ByteView) {
        // Loses nothing; the hook just queues both messages while the 40,000-byte frame is partly
        // out.
        if (++datagrams == 3) {
            outbox->send(Messages::Pong{1, 2, 0});
            outbox->send(Testing::sampleMessage(MessageType::audioFrame));
        }
        return false;
    };
    // The pong is queued with small constants, so a reply time from here on must be filled in on
    // its way out.
    const std::uint64_t before = wallClockMicros();
    sendFrame(40'000, true);
    EXPECT_GE(viewer.expect<Messages::Pong>().replyMicros, before);
    EXPECT_THAT(viewer.history(), ElementsAre(MessageType::pong, MessageType::audioFrame, MessageType::videoFrame));
}

TEST_F(OutboxSender, SoundBeforeWhichNothingWaitsGoesOutAtOnceAndNeverOvertakesSound) {
    executor.runUntilIdle();
    int datagrams = 0;
    ends.host->losesDatagram = [&](Base::ByteView) { return ++datagrams < 0; };
    const auto sendSound = [&](std::uint32_t sequence) {
        outbox->send(Messages::AudioFrame{.header = {.sequence = sequence}, .data = Base::Bytes(80)});
    };

    sendSound(1);
    EXPECT_EQ(datagrams, 1); // without the sender
    {
        const Base::Hold congestion = ends.host->stall();
        sendSound(2);
    }
    // The channel is free again, but sound 2 is still queued. Sending 3 directly would overtake
    // it, so the count stays at 1.
    sendSound(3);
    outbox->send(Messages::Pong{1, 2, 0});
    sendSound(4);
    EXPECT_EQ(datagrams, 1);

    executor.runUntilIdle();
    std::vector<std::uint32_t> sequences;
    for (const Messages::AudioFrame& frame : viewer.take<Messages::AudioFrame>()) {
        sequences.push_back(frame.header.sequence);
    }
    EXPECT_THAT(sequences, ElementsAre(1, 2, 3, 4));
    // Control messages still go first.
    EXPECT_THAT(viewer.history(), ElementsAre(MessageType::audioFrame, MessageType::pong, MessageType::audioFrame,
                                              MessageType::audioFrame, MessageType::audioFrame));
}

TEST_F(OutboxSender, ABacklogIsShedAndOneKeyframeEndsTheGap) {
    Base::Hold congestion = ends.host->stall();
    for (int frame = 0; frame < 20; ++frame) {
        sendFrame(60'000);
        executor.runUntilIdle();
    }
    // No keyframe is wished for while the channel is stalled.
    EXPECT_EQ(keyframeWishes, 0);
    congestion.release();
    EXPECT_THAT(receivedFrames(), ElementsAre(0, 1, 2, 3));

    // This is frame 20, which follows shed frames and is dropped despite the room. Keyframe 21
    // ends the gap.
    sendFrame(10);
    sendFrame(10, true);
    sendFrame(10);
    EXPECT_THAT(receivedFrames(), ElementsAre(21, 22));
    EXPECT_EQ(keyframeWishes, 1);
}

TEST_F(OutboxSender, AFrameThatCannotBeCutIsLostButAFailedSendEndsTheChannel) {
    sendFrame(5'000'000, true);
    sendFrame(10, true);
    EXPECT_THAT(receivedFrames(), ElementsAre(1));

    // Unlike the oversized frame, this failure closes the channel, so the next notice never
    // arrives.
    outbox->send(Messages::Notice{std::string(70'000, 'x')});
    outbox->send(Messages::Notice{"never sent"});
    viewer.waitUntilClosed();
    EXPECT_THAT(viewer.history(), ElementsAre(MessageType::videoFrame));
}

} // namespace
} // namespace Cavuno

/*
 * Pins down the order, the limits and the arithmetic of SendQueue, RelayRateController and
 * VideoPacer. Time goes in as an argument in microseconds, so the tests need no clock and can jump
 * ahead as they like. The helpers build messages of which only the size or the tag matters, and
 * comparing whole items shows which message came out.
 */
#include "WimbraKit/Transport/RelayRateController.h"
#include "WimbraKit/Transport/SendQueue.h"
#include "WimbraKit/Transport/VideoPacer.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Base::Bytes;
using Item = SendQueue::Item;
using Path = RelayRateController::Path;

Message delta(std::size_t bytes) {
    return Messages::VideoFrame{{}, Bytes(bytes)};
}

Message keyframe(std::size_t bytes) {
    return Messages::VideoFrame{{.isKeyframe = true}, Bytes(bytes)};
}

Message audio(std::uint8_t tag) {
    return Messages::AudioFrame{{}, {tag}, std::nullopt};
}

TEST(SendQueue, ControlAndAudioOvertakeFragmentsButTheNextFrameDoesNot) {
    SendQueue queue(100, false);
    queue.enqueue(delta(1), 0);
    // These are the pieces of the frame being sent; delta(1) is the next frame and waits behind
    // them.
    queue.start({{1, 1}, {2}});
    EXPECT_EQ(queue.nextFragmentBytes(), 2);
    EXPECT_EQ(queue.next(0), Item(SendQueue::VideoFragmentItem{{1, 1}, false}));

    queue.enqueue(audio(1), 0);
    // Audio is now first in line, so there is no next fragment to measure.
    EXPECT_EQ(queue.nextFragmentBytes(), std::nullopt);
    queue.enqueue(Messages::Pause{}, 0);
    EXPECT_EQ(queue.next(0), Item(SendQueue::MessageItem{Messages::Pause{}}));
    EXPECT_EQ(queue.next(0), Item(SendQueue::MessageItem{audio(1)}));
    EXPECT_EQ(queue.next(0), Item(SendQueue::VideoFragmentItem{{2}, true}));
    EXPECT_EQ(queue.next(0), Item(SendQueue::VideoFrameItem{delta(1)}));

    queue.start({{3}});
    queue.dropCurrentFrame();
    EXPECT_EQ(queue.next(0), std::nullopt);
}

TEST(SendQueue, AudioLosesItsOldestFrameAndCountsItsWait) {
    SendQueue queue(0, false);
    // Eleven frames, queued at 0 to 1000, are one more than the queue holds. The last one pushes
    // out tag 0 and is itself accepted.
    for (std::uint8_t tag = 0; tag < 11; ++tag) {
        EXPECT_TRUE(queue.enqueue(audio(tag), tag * 100));
    }
    EXPECT_EQ(queue.next(1000), Item(SendQueue::MessageItem{audio(1)}));
    EXPECT_EQ(queue.next(1000), Item(SendQueue::MessageItem{audio(2)}));
    // Tag 1 was queued at 100 and left at 1000, hence 900. Taking the stats also resets them.
    EXPECT_EQ(queue.takeStats(), (SendQueue::Stats{.audioSent = 2, .audioDropped = 1, .maxAudioWaitMicros = 900}));
    EXPECT_EQ(queue.stats(), SendQueue::Stats{});
}

TEST(SendQueue, AfterADropOnlyAKeyframeResumesVideoAndItIsAskedForOnce) {
    SendQueue queue(100, false);
    for (int episode = 0; episode < 2; ++episode) {
        EXPECT_TRUE(queue.enqueue(keyframe(100), 0));
        // The limit is compared with what already waits, not with the sum: 100 bytes wait, so one
        // more goes in and makes 101, which shuts out the next delta.
        EXPECT_TRUE(queue.enqueue(delta(1), 0)) << "at the limit is not over it";
        EXPECT_FALSE(queue.drained());
        EXPECT_FALSE(queue.enqueue(delta(1), 0));
        EXPECT_FALSE(queue.drained()) << "still over the limit";

        while (queue.next(0)) {
        }
        // The queue is empty, but a delta is no use after a lost frame, so it is refused as well.
        // Two refusals in each of two rounds make the 4 drops below.
        EXPECT_FALSE(queue.enqueue(delta(1), 0));
        EXPECT_TRUE(queue.drained());
        EXPECT_FALSE(queue.drained());
    }
    EXPECT_EQ(queue.stats().videoDropped, 4);
    EXPECT_TRUE(queue.enqueue(keyframe(5000), 0));
    // A keyframe gets in even with 5000 bytes waiting against a limit of 100.
    EXPECT_TRUE(queue.enqueue(keyframe(5000), 0));
}

TEST(SendQueue, ExemptKeyframesDoNotCountAndRaiseTheLimitOnceSent) {
    SendQueue queue(100, true);
    queue.enqueue(keyframe(1000), 0);
    EXPECT_TRUE(queue.enqueue(delta(101), 0));
    ASSERT_TRUE(queue.next(0));
    // Sending the keyframe has raised the limit from 100 to 1100. First 101 bytes wait, then 1100,
    // which is still at the limit, then 1101, which is over it.
    EXPECT_TRUE(queue.enqueue(delta(999), 0));
    EXPECT_TRUE(queue.enqueue(delta(1), 0));
    EXPECT_FALSE(queue.enqueue(delta(1), 0));
}

TEST(RelayRateController, FollowsDelayAndLoss) {
    struct Step {
        std::uint64_t millis;
        double rtt;
        int dropped;
        std::optional<std::int64_t> change;
    };
    // A drop, or a long queue seen early, takes the rate to eight tenths: 10 to 8 million, 9.2 to
    // 7.36 million. Later a long queue halves it, down to a floor of 1 million, where nothing is
    // left to change. Calm adds 1 million, or 200,000 near the rate that choked.
    const Step steps[] = {
        {1000, 40, 5, {}},         // The first sample changes nothing.
        {1100, 75, 0, {}},         // One slow sample is no queue.
        {1300, 40, 1, 8'000'000},  // A drop.
        {1400, 40, 1, {}},         // Too soon after the last change.
        {1800, 40, 0, 9'000'000},  // Calm.
        {2300, 40, 0, 9'200'000},  // Near the rate that choked.
        {2900, 170, 0, 7'360'000}, // A long queue, but too early to trust.
        {3500, 60, 0, {}},         // Between the thresholds.
        {4000, 170, 0, 3'680'000}, {5000, 170, 0, 1'840'000},  {6000, 170, 0, 1'000'000},
        {7000, 170, 0, {}},        {14000, 170, 0, 2'000'000}, // The short samples have aged out.
    };
    RelayRateController controller(20'000'000, 10'000'000);
    for (const Step& step : steps) {
        EXPECT_EQ(controller.update(step.rtt, step.dropped, step.millis * 1000), step.change) << step.millis;
    }
}

TEST(RelayRateController, APathChangeStartsFromThatPathsRate) {
    RelayRateController fast(50'000'000, 25'000'000);
    EXPECT_EQ(fast.setPath(Path::direct, 0), std::nullopt);
    fast.update(40, 0, 0);
    EXPECT_EQ(fast.setPath(Path::direct, 0), std::nullopt);
    EXPECT_EQ(fast.baseRTTMillis(), 40);
    // The round trip belongs to the old path and is forgotten with it. Going back gives the direct
    // path's own 15 million, not the 25 million from the constructor.
    EXPECT_EQ(fast.setPath(Path::relay, 0), 3'000'000);
    EXPECT_EQ(fast.baseRTTMillis(), 0);
    EXPECT_EQ(fast.setPath(Path::direct, 0), 15'000'000);

    RelayRateController relayed(Path::relay);
    relayed.update(40, 0, 0);
    EXPECT_EQ(relayed.update(40, 0, 500'000), 3'400'000);

    // A maximum below the usual floor of 1 million pulls the floor and the starting rate down to
    // itself.
    const RelayRateController slow(500'000, 2'000'000);
    EXPECT_EQ(slow.minBitRate(), 500'000);
    EXPECT_EQ(slow.bitRate(), 500'000);
}

TEST(VideoPacer, ChargesOnlyWhatItLetsThrough) {
    // The numbers below fit a burst of 8800 bytes that refills at 1 byte per microsecond, twice
    // the given bit rate. The result is 0 when the bytes may go, and otherwise the microseconds to
    // wait.
    VideoPacer pacer(4'000'000, 0, VideoPacer::relayMaxBitRate);
    EXPECT_EQ(pacer.take(8800, 0), 0);
    EXPECT_EQ(pacer.take(1100, 0), 1100);
    // The refused take cost nothing, so 1100 microseconds bring in just the 1100 bytes needed.
    EXPECT_EQ(pacer.take(1100, 1100), 0);

    EXPECT_EQ(pacer.take(20'000, 1'000'000), 0) << "larger than the burst";
    // The large take left a debt of 11,200 bytes, so 800 more wait for 12,000 to flow in. At the
    // capped rate below, the same 12,000 take half as long.
    EXPECT_EQ(pacer.take(800, 1'000'000), 12'000);
    pacer.setBitRate(100'000'000, 1'000'000);
    EXPECT_EQ(pacer.take(800, 1'000'000), 6000) << "capped";
    // Without any rate the debt can't be paid off, and the largest number stands for that.
    pacer.setBitRate(0, 1'000'000);
    EXPECT_EQ(pacer.take(800, 2'000'000), UINT64_MAX);
}

} // namespace
} // namespace WimbraKit

#include "Base/Function.h"
#include "WimbraKit/Media/AudioJitterBuffer.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Stats = AudioJitterBuffer::Stats;

class AudioJitterBufferTest : public testing::Test {
protected:
    static constexpr std::uint64_t sent = 1'700'000'000'000'000;

    /// A packet is its own number as text.
    static Base::Bytes packet(std::uint32_t sequence) { return Base::toBytes(std::to_string(sequence)); }

    void arrive(std::uint32_t sequence, std::uint64_t delayMicros = 0) {
        buffer.insert(sequence, sent, packet(sequence), sent + delayMicros, std::nullopt);
    }

    void arriveWithCopy(std::uint32_t sequence) {
        buffer.insert(sequence, sent, packet(sequence), sent, RedundantAudio{sent, packet(sequence - 1)});
    }

    void arriveInOrder(std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t offset = 0; offset < count; ++offset) {
            arrive(first + offset);
        }
    }

    /// What the next turns play: packets by number, "?" for concealment and "-" for silence.
    std::string turns(int count) {
        const Base::Overloaded describe{
            [](const AudioJitterBuffer::Packet& packet) { return std::string(Base::asText(packet.data)); },
            [](AudioJitterBuffer::Conceal) { return std::string("?"); },
            [](AudioJitterBuffer::Silence) { return std::string("-"); },
        };
        std::string played;
        for (int turn = 0; turn < count; ++turn) {
            played += (turn > 0 ? " " : "") + std::visit(describe, buffer.next());
        }
        return played;
    }

    /// One punctual frame and one turn at a time.
    void runCalmly(int count) {
        for (int turn = 0; turn < count; ++turn) {
            arrive(nextFrame++);
            turns(1);
        }
    }

    AudioJitterBuffer buffer{AudioJitterBuffer::Settings{}};
    std::uint32_t nextFrame = 0;
};

TEST_F(AudioJitterBufferTest, WaitsForItsTargetThenPlaysInOrderAndConcealsAGap) {
    arrive(7);
    EXPECT_EQ(turns(2), "- -");
    arrive(9);
    arrive(11);
    arrive(8);
    EXPECT_EQ(turns(5), "7 8 9 ? 11");
    EXPECT_EQ(buffer.stats(), Stats{.concealed = 1});
}

TEST_F(AudioJitterBufferTest, RecoversALostFrameFromTheNextOnesCopyAcrossTheWrap) {
    arrive(4'294'967'294);
    arrive(0);
    arriveWithCopy(0); // a duplicate still brings its copy
    arrive(4'294'967'295);
    EXPECT_EQ(turns(3), "4294967294 4294967295 0");
    arriveWithCopy(1); // the copy's turn has passed
    EXPECT_EQ(turns(1), "1");
    EXPECT_EQ(buffer.stats(), (Stats{.duplicates = 2, .recovered = 1}));
}

TEST_F(AudioJitterBufferTest, ALateFrameRaisesTheTargetAndAFarOlderOneRestarts) {
    arriveInOrder(100, 2);
    EXPECT_EQ(turns(1), "100");
    arrive(51, 45'000);
    EXPECT_EQ(buffer.stats(), Stats{.late = 1});
    EXPECT_EQ(buffer.targetMicros(), 80'000U);

    arriveInOrder(50, 3);
    EXPECT_EQ(turns(1), "-");
    arrive(53);
    EXPECT_EQ(turns(2), "50 51");
    EXPECT_EQ(buffer.stats(), (Stats{.late = 1, .restarts = 1}));
}

TEST_F(AudioJitterBufferTest, AStallRaisesTheTargetAndStarvationRebuffers) {
    arriveInOrder(0, 2);
    EXPECT_EQ(turns(3), "0 1 ?");
    arrive(2);
    EXPECT_EQ(turns(1), "2");
    EXPECT_EQ(buffer.targetMicros(), 60'000U);

    EXPECT_EQ(turns(4), "? ? - -");
    arrive(30, 70'000);
    EXPECT_EQ(buffer.targetMicros(), 100'000U);
    arriveInOrder(31, 3);
    EXPECT_EQ(turns(1), "-");
    arrive(34);
    EXPECT_EQ(turns(1), "30");

    buffer.reset();
    EXPECT_EQ(buffer.depthMicros(), 0U);
    EXPECT_EQ(buffer.targetMicros(), 100'000U);
    EXPECT_EQ(buffer.stats(), (Stats{.stalls = 3, .rebuffers = 1}));
}

TEST_F(AudioJitterBufferTest, TrimsABurstOldestFirst) {
    arriveInOrder(0, 12);
    EXPECT_EQ(buffer.depthMicros(), 200'000U);
    EXPECT_EQ(turns(4), "8 9 10 11");
    EXPECT_EQ(buffer.stats(), Stats{.trimmed = 8});
}

TEST_F(AudioJitterBufferTest, MeasuresTheNinetyFifthPercentile) {
    runCalmly(250);
    for (int slowFrames = 0; slowFrames < 13; ++slowFrames) {
        arrive(nextFrame++, 50'000);
    }
    EXPECT_EQ(buffer.targetMicros(), 40'000U);
    arrive(nextFrame++, 50'000);
    EXPECT_EQ(buffer.p95JitterMicros(), 50'000U);
    EXPECT_EQ(buffer.targetMicros(), 80'000U);
}

TEST_F(AudioJitterBufferTest, ShrinksAFrameEveryTenCalmSecondsButNeverBelowTheMinimum) {
    runCalmly(100);
    arrive(nextFrame - 10, 1'000'000);
    for (const std::uint64_t target : {150'000, 130'000, 110'000, 90'000, 70'000, 50'000, 40'000}) {
        EXPECT_EQ(buffer.targetMicros(), target);
        runCalmly(499);
        EXPECT_EQ(buffer.targetMicros(), target);
        runCalmly(1);
    }
}

TEST_F(AudioJitterBufferTest, NoTimeStampOverflowsOrStallsIt) {
    const std::uint64_t stamps[] = {sent, sent, sent + (1UL << 63), sent + (1UL << 63) + 1, 0, 1UL << 63, ~0UL};
    for (std::uint32_t sequence = 0; sequence < 600; ++sequence) {
        buffer.insert(sequence, stamps[sequence % std::size(stamps)], packet(sequence), sent, std::nullopt);
        const std::string played = turns(1);
        ASSERT_EQ(played, sequence == 0 ? "-" : std::to_string(sequence - 1));
    }
    EXPECT_EQ(buffer.measuredTargetMicros(), 150'000U);
}

TEST_F(AudioJitterBufferTest, AFrameFromFarAheadDoesNotMakeAllOthersLateForEver) {
    arriveInOrder(0, 2);
    arrive(2'000'000'000);
    turns(10);
    arriveInOrder(2, 2);
    EXPECT_EQ(turns(2), "2 3");
}

} // namespace
} // namespace WimbraKit

/*
 * Checks which audio frames may reach the player. Each connection gets a handler of its own from
 * the shared intake, and the handler passes a frame on only between `open` and `close`, and only
 * while its connection is the latest. The order on ending is `close`, then `stop`: the other way
 * round, a frame let in between would start the sound again.
 */
#include "Cavuno/Viewer/AudioIntake.h"
#include "support/CapturedLog.h"
#include "support/FakeSoundCodec.h"
#include "support/FakeSoundPlayback.h"
#include "support/ManualExecutor.h"

#include <gtest/gtest.h>

#include <thread>

namespace Cavuno {
namespace {

using WimbraKit::Messages::AudioFrame;

struct AudioIntakeTest : testing::Test {
    GlissarkNet::AudioHandler connect() {
        return AudioIntake::connect(intake, 1500ms, [this] { ++longGaps; });
    }

    Testing::CapturedLog log;
    Testing::ManualExecutor executor;
    Testing::FakeSoundCodec codec;
    Testing::FakeSoundPlayback speakers;
    AudioPlayer player{speakers, codec, executor};
    const std::shared_ptr<AudioIntake> intake = std::make_shared<AudioIntake>(player, executor);
    // Atomic, as one test calls the handler from a second thread.
    std::atomic<int> longGaps = 0;
};

TEST_F(AudioIntakeTest, AFrameOfAnEndedConnectionNeverStartsTheSoundAgain) {
    const GlissarkNet::AudioHandler first = connect();
    first(AudioFrame{{}, {50}});
    EXPECT_FALSE(speakers.isPlaying()) << "before the route is sent";
    intake->open();
    first(AudioFrame{{1}, {50}});
    EXPECT_TRUE(speakers.isPlaying());

    intake->close();
    player.stop();
    first(AudioFrame{{2}, {50}});
    EXPECT_FALSE(speakers.isPlaying());

    const GlissarkNet::AudioHandler second = connect();
    intake->open();
    first(AudioFrame{{3}, {50}});
    EXPECT_FALSE(speakers.isPlaying()) << "a late frame of the connection before";
    second(AudioFrame{{0}, {50}});
    EXPECT_TRUE(speakers.isPlaying());
    // Frames 1 and 0 count. The one before `open`, the one after `close` and the late frame 3
    // never came to the player.
    EXPECT_EQ(player.takeStats().received, 2);
}

TEST_F(AudioIntakeTest, NoFrameUnderWayWhenTheSoundStopsCanStartItAgain) {
    const GlissarkNet::AudioHandler handler = connect();
    std::atomic<bool> isDone = false;
    std::thread network([&] {
        for (std::uint32_t sequence = 0; !isDone; ++sequence) {
            handler(AudioFrame{{sequence}, {50}});
        }
    });
    for (int round = 0; round < 300; ++round) {
        intake->open();
        // `streamsOpened` counts over the whole test, so round 0 waits for the first stream and
        // round 1 for the second. The sound has thus truly started in this round before it is
        // stopped.
        while (speakers.streamsOpened <= round) {
            std::this_thread::yield();
        }
        intake->close();
        player.stop();
        // Time for a frame that had passed the check before `close` to reach the player.
        std::this_thread::sleep_for(50us);
        ASSERT_FALSE(speakers.isPlaying()) << "round " << round;
    }
    isDone = true;
    network.join();
}

TEST_F(AudioIntakeTest, TellsOfAFrameThatEndsALongGap) {
    const GlissarkNet::AudioHandler handler = connect();
    // The intake is never opened here: gaps and arrivals are noted even for frames that are not
    // played.
    handler(AudioFrame{{}, {50}});
    EXPECT_EQ(longGaps, 1) << "the first frame";
    executor.advance(1500ms);
    // A gap of exactly 1500ms is not yet long; the next, of 1501ms, is.
    handler(AudioFrame{{1}, {50}});
    EXPECT_EQ(longGaps, 1);
    executor.advance(1501ms);
    handler(AudioFrame{{2}, {50}});
    EXPECT_EQ(longGaps, 2);
    EXPECT_EQ(intake->lastArrival(), executor.now());
}

} // namespace
} // namespace Cavuno

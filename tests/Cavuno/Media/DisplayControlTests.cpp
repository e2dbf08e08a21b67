#include "Cavuno/Media/DisplayAwakeHold.h"
#include "Cavuno/Media/DisplayResolution.h"
#include "support/CapturedLog.h"
#include "support/FakeDisplays.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using Testing::makeMode;

struct DisplayResolutionTest : testing::Test {
    DisplayResolutionTest() {
        displays.set({Testing::makeDisplay(1), Testing::makeDisplay(2)});
        const std::vector modes{makeMode(1920, 1080), makeMode(1280, 720, 50), makeMode(1280, 720, 60),
                                makeMode(1024, 768, 75), makeMode(1024, 768, 85)};
        displays.availableModes = {{1, modes}, {2, modes}};
    }

    Testing::CapturedLog log;
    Testing::FakeDisplays displays;
    DisplayResolution resolution{displays};
};

TEST_F(DisplayResolutionTest, PrefersTheRateFromBeforeTheFirstSwitch) {
    EXPECT_TRUE(resolution.switchDisplay(1, 1024, 768));
    EXPECT_EQ(displays.currentMode(1), makeMode(1024, 768, 75));
    EXPECT_TRUE(resolution.switchDisplay(1, 1280, 720));
    EXPECT_EQ(displays.currentMode(1), makeMode(1280, 720, 60));

    resolution.restore();
    EXPECT_EQ(displays.currentMode(1), makeMode(1920, 1080));
}

TEST_F(DisplayResolutionTest, ReconfiguresNothingThatAlreadyFits) {
    EXPECT_FALSE(resolution.switchDisplay(1, 1920, 1080));
    EXPECT_FALSE(resolution.switchDisplay(9, 1280, 720));
    EXPECT_TRUE(resolution.switchDisplay(1, 1280, 720));
    EXPECT_TRUE(resolution.switchDisplay(1, 1280, 720));
    EXPECT_EQ(displays.switchCount, 1);
}

TEST_F(DisplayResolutionTest, RestoresBeforeAnotherDisplayAndWhenNoModeFits) {
    resolution.switchDisplay(1, 1280, 720);
    EXPECT_TRUE(resolution.switchDisplay(2, 1280, 720));
    EXPECT_EQ(displays.currentMode(1), makeMode(1920, 1080));
    EXPECT_FALSE(resolution.switchDisplay(2, 0, 720));
    EXPECT_EQ(displays.currentMode(2), makeMode(1920, 1080));
}

TEST_F(DisplayResolutionTest, LeavesAModeThatTheUserChoseMeanwhile) {
    resolution.switchDisplay(1, 1280, 720);
    ASSERT_TRUE(displays.switchMode(1, makeMode(1024, 768, 85)));
    EXPECT_TRUE(resolution.switchDisplay(1, 1920, 1080));
    EXPECT_EQ(displays.currentMode(1), makeMode(1024, 768, 85));
}

TEST_F(DisplayResolutionTest, ARefusedSwitchIsNoSuccess) {
    displays.refusesSwitches = true;
    EXPECT_FALSE(resolution.switchDisplay(1, 1280, 720));
    EXPECT_TRUE(log.contains("Switching display 1 to 1280x720 failed"));
}

TEST(DisplayAwakeHold, LastsFromTheFirstSessionThatGetsItToTheLast) {
    const Testing::CapturedLog log;
    Testing::FakeDisplayAwake awake;
    DisplayAwakeHold hold(awake);
    hold.updateDisplayAwake(true, false);

    awake.fails = true;
    hold.updateDisplayAwake(false, true);
    EXPECT_TRUE(log.contains("Can't keep the display awake"));
    awake.fails = false;
    hold.updateDisplayAwake(false, true);
    hold.updateDisplayAwake(true, true);
    hold.updateDisplayAwake(true, false);
    EXPECT_EQ(awake.holdCount, 1);
    hold.updateDisplayAwake(true, false);
    EXPECT_EQ(awake.holdCount, 0);
}

} // namespace
} // namespace Cavuno

#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Screen/X11DisplayAwake.h"
#include "Platform/Linux/Screen/X11Displays.h"
#include "support/Await.h"
#include "support/FakeUserDefaults.h"
#include "support/TestBus.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/screensaver.h>

#include <algorithm>
#include <csignal>

namespace Platform {
namespace {

/// DUMMY0 at 1280 × 720 and, to its right, DUMMY1 at 1024 × 768.
struct X11DisplaysTest : testing::Test {
    X11DisplaysTest() {
        // Two modes of one size, of which the one in use is not the first.
        xrandr({"--newmode", "fast", "90", "1280", "1290", "1300", "1500", "720", "730", "740", "800"});
        xrandr({"--addmode", "DUMMY0", "fast"});
        xrandr({"--addmode", "DUMMY1", "1024x768"});
        xrandr({"--output", "DUMMY0", "--mode", "fast", "--output", "DUMMY1", "--mode", "1024x768", "--pos", "1280x0"});
        original = xrandr({});
    }

    std::string xrandr(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xrandr");
        return Testing::run(server.command(arguments));
    }

    static bool switchMain(X11Displays& displays, Base::PixelSize size) {
        const std::uint32_t id = displays.list().at(0).id;
        const std::vector<ScreenMode> modes = displays.modes(id);
        const auto mode = std::ranges::find(modes, size, &ScreenMode::pixels);
        return mode != modes.end() && displays.switchMode(id, *mode);
    }

    void switchAndGetKilled() {
        const pid_t child = fork();
        if (child == 0) {
            Base::EventLoop childLoop;
            FileUserDefaults stored(folder.folders());
            X11Displays displays(childLoop, stored, server.name());
            raise(switchMain(displays, {1920, 1080}) && switchMain(displays, {1024, 768}) ? SIGKILL : SIGABRT);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        ASSERT_NE(xrandr({}), original);
    }

    Testing::TestDisplay server{{.server = Testing::TestDisplay::Server::dummy}};
    Testing::TemporaryFolder folder;
    Testing::FakeUserDefaults defaults;
    Base::EventLoop loop;
    std::string original;
};

TEST_F(X11DisplaysTest, ListsOutputsAndTellsOfChanges) {
    X11Displays displays(loop, defaults, server.name());
    ASSERT_EQ(displays.list().size(), 2);
    const Display first = displays.list()[0];
    const Display second = displays.list()[1];
    EXPECT_EQ(first.name, "DUMMY0");
    EXPECT_EQ(first.refreshRate, 75);
    EXPECT_TRUE(first.isMain);
    EXPECT_EQ(second.bounds, (Base::Rect{1280, 0, 1024, 768}));

    std::vector<Display> told;
    const Base::Hold watch = displays.watch([&] { told = displays.list(); });
    xrandr({"--output", "DUMMY1", "--primary"});
    ASSERT_TRUE(loop.runUntil([&] { return !told.empty() && told[0].id == second.id && told[0].isMain; }));

    xrandr({"--output", "DUMMY0", "--mode", "1024x768", "--same-as", "DUMMY1"});
    ASSERT_TRUE(loop.runUntil([&] { return told.size() == 1; }));
    EXPECT_TRUE(displays.isOnline(first.id));

    xrandr({"--output", "DUMMY0", "--off"});
    EXPECT_TRUE(loop.runUntil([&] { return !displays.isOnline(first.id); }));
}

TEST_F(X11DisplaysTest, ASwitchMovesTheNeighbourAndIsUndoneAtExit) {
    {
        X11Displays displays(loop, defaults, server.name());
        bool wasTold = false;
        const Base::Hold watch = displays.watch([&] { wasTold = true; });
        ASSERT_TRUE(switchMain(displays, {1920, 1080}));
        EXPECT_EQ(displays.list().at(0).pixelSize, (Base::PixelSize{1920, 1080}));
        EXPECT_EQ(displays.list().at(1).bounds.x, 1920);
        EXPECT_FALSE(wasTold);
        EXPECT_TRUE(loop.runUntil([&] { return wasTold; }));
        EXPECT_FALSE(displays.switchMode(12345, *displays.currentMode(displays.list()[0].id)));
    }
    EXPECT_EQ(xrandr({}), original);
    EXPECT_FALSE(ModeRestoreRecord::load(defaults));
}

TEST_F(X11DisplaysTest, NoModeIsSwitchedThatCouldNotBeGivenBackAfterAKill) {
    X11Displays displays(loop, defaults, server.name());
    defaults.failure = "No space left on device";
    EXPECT_FALSE(switchMain(displays, {1920, 1080}));
    EXPECT_EQ(xrandr({}), original);

    // Nor a later one, which the record would not name, so that the next start would take it for the user's.
    defaults.failure.reset();
    ASSERT_TRUE(switchMain(displays, {1920, 1080}));
    defaults.failure = "No space left on device";
    EXPECT_FALSE(switchMain(displays, {1024, 768}));
    EXPECT_EQ(displays.list().at(0).pixelSize, (Base::PixelSize{1920, 1080}));
    const std::optional<ModeRestoreRecord> stored = ModeRestoreRecord::load(defaults);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->placements.at(0).switchedTo, (std::vector<Base::PixelSize>{{1920, 1080}}));
}

TEST_F(X11DisplaysTest, TheNextStartAfterAKillGivesBackTheModeWithItsRate) {
    switchAndGetKilled();
    FileUserDefaults stored(folder.folders());
    const X11Displays displays(loop, stored, server.name());
    EXPECT_EQ(displays.list().at(0).refreshRate, 75);
    EXPECT_EQ(xrandr({}), original);
    EXPECT_FALSE(ModeRestoreRecord::load(stored));
}

TEST_F(X11DisplaysTest, TheNextStartLeavesAModeThatTheUserHasChosenSince) {
    switchAndGetKilled();
    xrandr({"--output", "DUMMY0", "--mode", "800x600"});
    FileUserDefaults stored(folder.folders());
    const X11Displays displays(loop, stored, server.name());
    EXPECT_EQ(displays.list().at(0).pixelSize, (Base::PixelSize{800, 600}));
    EXPECT_FALSE(ModeRestoreRecord::load(stored));
}

TEST(X11Displays, WithoutAServerThereAreNoneAndNoAwakeHold) {
    Base::EventLoop loop;
    Testing::FakeUserDefaults defaults;
    X11Displays displays(loop, defaults, "no display");
    EXPECT_TRUE(displays.list().empty());
    EXPECT_FALSE(displays.switchMode(1, {}));
    EXPECT_THROW(std::ignore = X11DisplayAwake("no display").hold("test"), std::runtime_error);
}

TEST(X11DisplayAwake, AsksTheDesktopOverAConnectionThatEndsWithTheHold) {
    const Testing::TestDisplay server;
    const Testing::TestBus bus;
    Testing::Process monitor({{"dbus-monitor", "--address", bus.address()}});
    monitor.waitForOutput("NameLost"); // It gives up its name on becoming a monitor.

    Base::Hold hold = X11DisplayAwake(server.name(), bus.address()).hold("A viewer is watching");
    monitor.waitForOutput("interface=org.freedesktop.ScreenSaver; member=Inhibit");
    monitor.waitForOutput("A viewer is watching");
    const auto lostNames = [&] { return monitor.output().find("NameLost") != monitor.output().rfind("NameLost"); };
    EXPECT_FALSE(lostNames());
    hold.release();
    EXPECT_TRUE(Testing::eventually(lostNames));
}

TEST(X11DisplayAwake, TheScreenSaverWaitsUntilTheHoldIsReleased) {
    const Testing::TestDisplay server;
    const XConnection x(server.name());
    const auto info = [&] { return x.call(xcb_screensaver_query_info, xcb_screensaver_query_info_reply, x.root()); };

    Base::Hold hold = X11DisplayAwake(server.name(), "unix:path=/dev/null").hold("test");
    xcb_set_screen_saver(x.get(), 1, 0, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(x.get(), XCB_SCREEN_SAVER_RESET);
    ASSERT_TRUE(Testing::eventually([&] { return info()->ms_since_user_input > 1500; }));
    EXPECT_EQ(info()->state, XCB_SCREENSAVER_STATE_OFF);

    hold.release();
    EXPECT_TRUE(Testing::eventually([&] { return info()->state == XCB_SCREENSAVER_STATE_ON; }));
}

} // namespace
} // namespace Platform

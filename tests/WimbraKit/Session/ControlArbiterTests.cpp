/*
 * Checks who controls the host and what must be undone when that changes. The arbiter performs
 * nothing itself: admit, end and disconnect return ordered effects, which are compared as lists.
 * Resources and pauses belong to a connection, so calls from one that was displaced must have no
 * effect. Time is passed in, which lets a pause run out without waiting.
 */
#include "WimbraKit/Session/ControlArbiter.h"

#include <gtest/gtest.h>

#include <functional>

namespace WimbraKit {
namespace {

using Arbiter = ControlArbiter;
using Effects = Arbiter::Effects;
using enum Arbiter::Resource;

constexpr Base::Instant start{};
const Arbiter::Controller tablet{Arbiter::Kind::app, "tablet", "Tablet", 1};
// The same device on a new connection, as after a reconnect.
const Arbiter::Controller tabletAgain{Arbiter::Kind::app, "tablet", "Tablet", 2};
const Arbiter::Controller laptop{Arbiter::Kind::app, "laptop", "Laptop", 3};

// Each call gives a separate arbiter, so tests can displace the tablet repeatedly from the same
// state. An idle arbiter admits without effects.
Arbiter controlledByTablet() {
    Arbiter arbiter;
    EXPECT_EQ(arbiter.admit(tablet, start), Effects{});
    return arbiter;
}

TEST(ControlArbiter, ATakeOverTellsReleasesRestoresAndOnlyThenCloses) {
    Arbiter arbiter = controlledByTablet();
    ASSERT_TRUE(arbiter.acquire(displayMode, tablet.connection));
    ASSERT_TRUE(arbiter.acquire(keyboardLayout, tablet.connection));

    // The order matters: the tablet learns who took over, its input and capture end, the settings
    // go back, and its connection is closed last. The display mode was taken first and is restored
    // last.
    EXPECT_EQ(
        arbiter.admit(laptop, start),
        (Effects{Arbiter::TakenOver{tablet, "Laptop"}, Arbiter::ReleaseInput{tablet}, Arbiter::StopCapture{tablet},
                 Arbiter::Restore{keyboardLayout}, Arbiter::Restore{displayMode}, Arbiter::Close{tablet}}));

    // The displaced connection ends a moment later, and must not undo what its successor has set up by then.
    ASSERT_TRUE(arbiter.acquire(displayMode, laptop.connection));
    EXPECT_FALSE(arbiter.acquire(displayMode, tablet.connection));
    EXPECT_FALSE(arbiter.release(displayMode, tablet.connection));
    EXPECT_EQ(arbiter.end(tablet.connection, start), Effects{});
    EXPECT_EQ(arbiter.active(), laptop);
    // Restores only what the laptop itself holds; the tablet's two settings were already handed
    // back at the take-over.
    EXPECT_EQ(arbiter.end(laptop.connection, start), Effects{Arbiter::Restore{displayMode}});
    EXPECT_EQ(arbiter, Arbiter{});
}

TEST(ControlArbiter, OnlyAnotherDeviceCountsAsATakeOver) {
    const Effects displacement{Arbiter::ReleaseInput{tablet}, Arbiter::StopCapture{tablet}, Arbiter::Close{tablet}};
    EXPECT_EQ(controlledByTablet().admit(tablet, start), Effects{});
    // The old connection is cleared away, but there is no take-over notice, because kind and
    // identifier match.
    EXPECT_EQ(controlledByTablet().admit(tabletAgain, start), displacement);
    EXPECT_EQ(controlledByTablet().disconnect(), displacement);

    // Same identifier and name as the tablet; the kind alone makes it another device.
    const Arbiter::Controller browser{Arbiter::Kind::browser, "tablet", "Tablet", 2};
    EXPECT_EQ(controlledByTablet().admit(browser, start).front(),
              Arbiter::Effect(Arbiter::TakenOver{tablet, "Tablet"}));
    EXPECT_EQ(browser.menuTitle(), "Tablet (browser)");
}

TEST(ControlArbiter, APausedDisplayWaitsOnlyForItsDeviceAndOnlyUntilTheDeadline) {
    const auto leave = [](Arbiter& arbiter) { (void)arbiter.end(tablet.connection, start + 30s); };
    // The tablet pauses display 7 until second 60. Returning at 59 brings it back, at 60 it is too
    // late. A pause outlives its connection, but not a disconnect by the host's user or the
    // arrival of another device. Resuming works only from the connection that paused, so
    // connection 9 changes nothing, and a second pause replaces the first, even without a display.
    const struct {
        const char* name;
        std::function<void(Arbiter&)> meanwhile;
        Base::Duration returnsAfter;
        bool isRestored;
    } cases[] = {
        {"the old connection is still open", [](Arbiter&) {}, 59s, true},
        {"it left", leave, 59s, true},
        {"it comes back too late", leave, 60s, false},
        {"it resumed", [](Arbiter& arbiter) { arbiter.resume(tablet.connection); }, 40s, false},
        {"another connection resumed", [](Arbiter& arbiter) { arbiter.resume(9); }, 40s, true},
        {"it paused again without a display", [](Arbiter& arbiter) { arbiter.pause(1, {}, start + 90s); }, 40s, false},
        {"its running pause was forgotten", [](Arbiter& arbiter) { arbiter.forgetPause("tablet"); }, 40s, false},
        {"its kept pause was forgotten",
         [&](Arbiter& arbiter) {
             // Leaving first turns the running pause into a kept one, which forgetPause has to
             // find by device.
             leave(arbiter);
             arbiter.forgetPause("tablet");
         },
         40s, false},
        {"the host's user disconnected",
         [&](Arbiter& arbiter) {
             leave(arbiter);
             (void)arbiter.disconnect();
         },
         40s, false},
        {"another device came in between",
         [&](Arbiter& arbiter) {
             leave(arbiter);
             EXPECT_EQ(arbiter.admit(laptop, start + 35s), Effects{});
         },
         40s, false},
    };
    for (const auto& scenario : cases) {
        Arbiter arbiter = controlledByTablet();
        arbiter.pause(tablet.connection, 7, start + 60s);
        scenario.meanwhile(arbiter);
        const Effects effects = arbiter.admit(tabletAgain, start + scenario.returnsAfter);
        // Looks at the last effect only: where the old connection is still open or the laptop is
        // in control, the effects of displacing it come first.
        const bool isRestored = !effects.empty() && effects.back() == Arbiter::Effect(Arbiter::RestoreDisplay{7});
        EXPECT_EQ(isRestored, scenario.isRestored) << scenario.name;
    }
}

} // namespace
} // namespace WimbraKit

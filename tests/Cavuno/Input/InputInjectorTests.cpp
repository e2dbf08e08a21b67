/*
 * Feeds an InputInjector with a viewer's events and compares what reaches a fake sink, either as a
 * list of commands or as the keys and buttons left held. Time comes from a manual executor, so a
 * timeout fires when a test advances the clock. Held keys, scroll remainders and an open switcher
 * carry over from call to call, so the order of calls within a test matters.
 */
#include "Cavuno/Input/InputInjector.h"
#include "WimbraKit/Input/HIDUsage.h"
#include "WimbraKit/Input/RemoteAction.h"
#include "support/FakeInputSink.h"
#include "support/ManualExecutor.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using namespace WimbraKit::HIDUsage;
using Commands = std::vector<std::string>;

// Origin first, then size: x runs from 100 to 1099 and y from 50 to 549, the last pixel being
// origin plus size minus one.
constexpr Base::Rect display{100, 50, 1000, 500};
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

class Injector : public testing::Test {
protected:
    Testing::ManualExecutor executor;
    Testing::FakeInputSink sink;
    // Must come last: it is built on the two members above, and its end may still release held
    // input into the sink.
    InputInjector injector{executor, sink};
};

TEST_F(Injector, DropsUnknownKeysSecondPressesAndLoneReleases) {
    // The unknown key takes its Shift with it; neither shows up among the commands.
    injector.key(3, true, Modifiers::shift);
    injector.key(space, false, Modifiers::none);
    injector.pointerButton(MouseButton::left, false);
    EXPECT_FALSE(injector.isHolding());
    for (int press = 0; press < 2; ++press) {
        injector.key(space, true, Modifiers::none);
        injector.pointerButton(MouseButton::left, true);
    }

    EXPECT_EQ(sink.commands, (Commands{"key 44 down", "left down"}));
    EXPECT_TRUE(injector.isHolding());
}

TEST_F(Injector, ANamedModifierHandsOverToItsRealKey) {
    injector.key(space, true, Modifiers::shift | Modifiers::function);
    EXPECT_EQ(sink.heldKeys, (std::set{space, leftShift}));
    // Left Shift was held only because the press of space named Shift. The real key replaces it,
    // and the release of right Shift, which still names Shift, must not bring the left one back.
    injector.key(rightShift, true, Modifiers::shift);
    injector.key(space, false, Modifiers::shift);
    EXPECT_EQ(sink.heldKeys, std::set{rightShift});
    injector.key(rightShift, false, Modifiers::shift);
    EXPECT_TRUE(sink.heldKeys.empty());
}

TEST_F(Injector, HostileNumbersStayOnTheDisplayAndWithinBounds) {
    injector.pointerMove(notANumber, 1e30, display);
    // One number that is not finite drops the whole scroll, its usable 50 included. The finite but
    // huge one below is cut to 1000 steps each way.
    injector.scroll({notANumber, 50});
    injector.scroll({-std::numeric_limits<float>::infinity(), 50});
    injector.scroll({-3e38F, 25'000});

    EXPECT_EQ(sink.commands, (Commands{"move 100 549", "wheel -1000 1000"}));
}

TEST_F(Injector, ScrollingCarriesRemaindersButNotAcrossGesturesOrReversals) {
    injector.scroll({0, 4});
    injector.scroll({0, 4});
    EXPECT_TRUE(sink.commands.empty());
    injector.scroll({0, 4});
    // 8 units were too few for a step, 12 made one. The reversal drops what was left over; kept,
    // it would eat into the 10 and no step back would come.
    injector.scroll({0, -10});
    EXPECT_EQ(sink.takeCommands(), (Commands{"wheel 0 1", "wheel 0 -1"}));

    injector.scroll({30, 0, ScrollPhase::began});
    // The new gesture forgets the first 30, or 60 would make a step. Momentum that never began
    // counts for nothing, so 30 + 10 gives the single step.
    injector.scroll({30, 0, ScrollPhase::began});
    injector.scroll({400, 0, ScrollPhase::none, MomentumPhase::changed});
    EXPECT_TRUE(sink.commands.empty());
    injector.scroll({10, 0, ScrollPhase::changed});
    injector.scroll({80, 0, ScrollPhase::none, MomentumPhase::began});
    injector.releaseAll();
    injector.scroll({400, 0, ScrollPhase::none, MomentumPhase::changed});
    EXPECT_EQ(sink.commands, (Commands{"wheel 1 0", "wheel 2 0"}));
}

TEST_F(Injector, ActivityPostponesTheModifierWatchdogButPlainMovesDoNot) {
    injector.key(leftCommand, true, Modifiers::command);
    const std::function<void()> activities[] = {
        [&] { injector.key(space, true, Modifiers::command); },
        [&] { injector.pointerButton(MouseButton::right, true); },
        [&] { injector.pointerMove(0, 0, display); },
        [&] { injector.pointerButton(MouseButton::right, false); },
        [&] { injector.scroll({0, 1, ScrollPhase::changed}); },
        [&] { injector.pen({.phase = PenPhase::moved}, display); },
    };
    for (const auto& activity : activities) {
        // One pause of 9 s is within the watchdog's 10 s, two are not, so any activity that failed
        // to restart it would cost leftCommand. The move counts because the right button is down,
        // the scroll although it is too small for a step.
        executor.advance(9s);
        activity();
    }
    executor.advance(9s);
    injector.pointerMove(0, 0, display);
    injector.pen({.phase = PenPhase::hover}, display);
    EXPECT_EQ(sink.heldKeys, (std::set{space, leftCommand}));

    executor.advance(1s);
    EXPECT_EQ(sink.heldKeys, std::set{space});
}

TEST_F(Injector, TheSwitcherStepsWhileOpenAndClosesAfterFourQuietSeconds) {
    injector.action(RemoteAction::appSwitcher);
    executor.advance(3s);
    injector.action(RemoteAction::appSwitcher);
    EXPECT_EQ(sink.commands, (Commands{"key 226 down", "key 43 down", "key 43 up", "key 43 down", "key 43 up"}));

    for (int move = 0; move < 5; ++move) { // For longer than the modifier watchdog allows.
        executor.advance(3s);
        injector.pointerMove(0, 0, display);
    }
    // Counted from the last move: unlike the watchdog, the switcher is kept open by plain moves.
    executor.advance(3999ms);
    EXPECT_EQ(sink.heldKeys, std::set{leftOption});
    executor.advance(1ms);
    EXPECT_TRUE(sink.heldKeys.empty());
}

TEST_F(Injector, TheSwitcherClosesOnTheReleaseOfReturnOrAButton) {
    injector.action(RemoteAction::appSwitcher);
    injector.key(returnKey, true, Modifiers::none);
    // The press has to arrive with Alt still down; closing already here would take the key out of
    // the switcher.
    EXPECT_TRUE(sink.heldKeys.contains(leftOption));
    injector.key(returnKey, false, Modifiers::none);
    EXPECT_TRUE(sink.heldKeys.empty());

    injector.action(RemoteAction::appSwitcher);
    injector.pointerButton(MouseButton::left, true);
    EXPECT_TRUE(sink.heldKeys.contains(leftOption));
    injector.pointerButton(MouseButton::left, false);
    EXPECT_TRUE(sink.heldKeys.empty());
}

TEST_F(Injector, TheSwitcherLeavesTheViewersOwnAltAlone) {
    injector.key(rightOption, true, Modifiers::option);
    injector.action(RemoteAction::appSwitcher);
    // Longer than the switcher's 4 s but shorter than the watchdog's 10 s, so a release here could
    // only come from the switcher.
    executor.advance(5s);

    EXPECT_EQ(sink.commands, (Commands{"key 230 down", "key 43 down", "key 43 up"}));
}

TEST_F(Injector, ActionsTakeTheDesktopsOwnWayOrSayThatThereIsNone) {
    sink.missingActions = {Platform::DesktopAction::toggleNotificationList};
    const std::pair<RemoteAction, bool> cases[] = {
        {RemoteAction::missionControl, true},      {RemoteAction::appExpose, false},
        {RemoteAction::notificationCenter, false}, {RemoteAction::nextDisplay, true},
        {RemoteAction::spotlight, true},
    };
    for (const auto [action, isDone] : cases) {
        EXPECT_EQ(injector.action(action), isDone) << rawValue(action);
    }
    EXPECT_EQ(sink.takeCommands(), (Commands{"action 3", "key 227 down", "key 227 up"}));

    sink.missingActions.clear();
    EXPECT_TRUE(injector.action(RemoteAction::notificationCenter));
    EXPECT_EQ(sink.commands, Commands{"action 4"}) << "never a Mac's chord";
}

TEST_F(Injector, APenStrokeIsALeftDrag) {
    float x = 0;
    for (const PenPhase phase : {PenPhase::hover, PenPhase::began, PenPhase::began, PenPhase::ended}) {
        // x goes 0.125, 0.25, 0.375, 0.5, which is 100 + 125 = 225, then 350, 475 and 600. The
        // repeated began moves without a second press, and the end moves before it lets go.
        injector.pen({.x = x += 0.125F, .phase = phase}, display);
    }
    EXPECT_EQ(sink.commands,
              (Commands{"move 225 50", "move 350 50", "left down", "move 475 50", "move 600 50", "left up"}));
}

TEST_F(Injector, EndingASessionReleasesOnlyItsOwnInput) {
    injector.text("still typing");
    injector.key(space, true, Modifiers::capsLock);
    {
        // Its destructor runs at once. Having sent nothing, it must leave the other session's
        // typing and Caps Lock as they are.
        const InputInjector neverInControl(executor, sink);
    }
    EXPECT_EQ(sink.cancelledTypings, 0);
    EXPECT_EQ(sink.capsLock, true);

    {
        InputInjector other(executor, sink);
        other.action(RemoteAction::appSwitcher);
        other.pointerButton(MouseButton::middle, true);
    }
    // Runs past every timeout that the destroyed injector may have left in the shared executor.
    executor.advance(1min);
    EXPECT_EQ(sink.heldKeys, std::set{space});
    EXPECT_TRUE(sink.heldButtons.empty());
}

} // namespace
} // namespace Cavuno

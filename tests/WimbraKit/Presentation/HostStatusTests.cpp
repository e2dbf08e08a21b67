/*
 * Covers what a host says about its own state, and the texts and counters around pairing and
 * onboarding. The status tests feed one set of facts (viewer, pause, transport, permissions,
 * trouble) to both the status line and the menu bar glyph, which rank them differently. The
 * recovery and onboarding tests are sequences: each call depends on the state left by the calls
 * before, some of it kept in fake user defaults that the objects of a test share.
 */
#include "WimbraKit/Presentation/HostStatusLine.h"
#include "WimbraKit/Presentation/OnboardingCounters.h"
#include "WimbraKit/Presentation/PairingCountdown.h"
#include "WimbraKit/Presentation/PermissionRecovery.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Tone = HostStatusLine::Tone;

TEST(HostStatusLine, AViewerOutranksMissingPermissionsInTheLineButNotInTheGlyph) {
    // In order: screen recording, input control and local network. The empty third value means
    // that the network permission is not known yet, which is not the same as refused.
    const HostPermissions noScreen{false, true, {}};
    EXPECT_EQ(HostStatusLine::make("Ada", false, Transport::lan, noScreen),
              (HostStatusLine{"Sharing with Ada", "Local network", Tone::sharing}));
    EXPECT_EQ(HostStatusLine::make("Ada", true, {}, noScreen), (HostStatusLine{"Ada paused", {}, Tone::ready}));
    // The glyph asks for attention even with a viewer connected, while the line above keeps to the
    // viewer.
    EXPECT_EQ(menuBarGlyph(true, noScreen), MenuBarGlyph::attention);
    EXPECT_EQ(HostStatusLine::make({}, false, {}, noScreen),
              (HostStatusLine{"1 permission needed", "Missing Screen Recording", Tone::warning}));
}

TEST(HostStatusLine, TheLocalNetworkIsNamedWhenRefusedButNeverBlocks) {
    // The local network is listed here beside the two others, but when it is the sole one refused,
    // as below, the host is still ready.
    EXPECT_EQ(HostStatusLine::make({}, false, {}, {false, false, false}).detail,
              "Missing Screen Recording, Input Control, and Local Network");
    EXPECT_EQ(HostStatusLine::make({}, false, {}, {true, true, false}).text, "Ready to connect");
    const HostPermissions unchecked{true, true, {}};
    EXPECT_EQ(unchecked.summary(), "All set");
    // An unknown network permission is not counted as granted, although the summary does not hold
    // it against the host.
    EXPECT_EQ(unchecked.progressText(), "2 of 3");
}

// A host that nobody can reach must never read "Ready to connect", whatever else holds.
TEST(HostStatusLine, TroubleThatKeepsViewersOutIsAWarningAndOutranksPermissions) {
    const HostPermissions granted{true, true, true};
    const HostPermissions noScreen{false, true, {}};
    // Without a reach set, the trouble keeps everybody out.
    const HostingTrouble nobody{.text = "The keyring is locked."};
    const HostingTrouble strangers{.reach = HostingTrouble::Reach::thisNetwork, .text = "No relay."};
    const HostingTrouble oneRelay{.reach = HostingTrouble::Reach::everybody, .text = "One relay left out."};

    EXPECT_EQ(HostStatusLine::make({}, false, {}, noScreen, nobody),
              (HostStatusLine{"Not accepting connections", "The keyring is locked.", Tone::warning}));
    EXPECT_EQ(menuBarGlyph(false, granted, nobody), MenuBarGlyph::attention);
    // Missing permissions outrank trouble that merely limits the reach. So the order is: trouble
    // that shuts out everybody, then permissions, then limited reach.
    EXPECT_EQ(HostStatusLine::make({}, false, {}, noScreen, strangers).text, "1 permission needed");
    EXPECT_EQ(HostStatusLine::make({}, false, {}, granted, strangers),
              (HostStatusLine{"Ready on this network only", "No relay.", Tone::warning}));
    // The line has a warning tone here, yet the glyph stays idle, since viewers on this network
    // can still connect.
    EXPECT_EQ(menuBarGlyph(false, granted, strangers), MenuBarGlyph::idle);
    // When everybody can still connect, the trouble changes the detail and the tone but not the
    // text.
    EXPECT_EQ(HostStatusLine::make({}, false, {}, granted, oneRelay),
              (HostStatusLine{"Ready to connect", "One relay left out.", Tone::warning}));
    EXPECT_EQ(HostStatusLine::make("Ada", false, Transport::lan, granted, strangers).text, "Sharing with Ada");
}

TEST(PermissionRecovery, HintsOnlyAfterAnAttemptAndForgetsOnceGranted) {
    using enum HostPermission;
    Testing::FakeUserDefaults defaults;
    PermissionRecovery recovery = PermissionRecovery::load(defaults);
    recovery.openedSettings(accessibility);
    recovery.openedSettings(screenRecording);
    // Opening the settings is not enough; the user must have come back to the app without the
    // permission being granted.
    EXPECT_FALSE(recovery.suggestsReAdding(accessibility, false));
    recovery.becameActive();
    EXPECT_TRUE(recovery.suggestsReAdding(accessibility, false));
    // Coming back does not count for screen recording, which gets its hint after a relaunch.
    EXPECT_FALSE(recovery.suggestsReAdding(screenRecording, false));

    // Leaves the mark in the defaults, where the load on the next line finds it, as it would in a
    // new process.
    PermissionRecovery::markRelaunched(defaults);
    recovery = PermissionRecovery::load(defaults);
    recovery.update({false, true, true}, defaults);
    EXPECT_TRUE(recovery.suggestsReAdding(screenRecording, false));
    // The settings were never opened for the local network, so it gets no hint.
    EXPECT_FALSE(recovery.suggestsReAdding(localNetwork, false));
    // Once both other permissions are granted the stored state is back to its default, even with
    // the local network refused.
    recovery.update({true, true, false}, defaults);
    EXPECT_EQ(PermissionRecovery::load(defaults), PermissionRecovery{});
}

TEST(PairingCountdown, RoundsUpAndReadsAloud) {
    const struct {
        Base::Duration left;
        const char* text;
        const char* spoken;
    } cases[] = {
        {162s, "Expires in 2:42", "Expires in 2 minutes and 42 seconds"},
        {60s, "Expires in 1:00", "Expires in 1 minute"},
        {200ms, "Expires in 0:01", "Expires in 1 second"},
        {-5s, "Expires in 0:00", "Expires in 0 seconds"},
    };
    for (const auto& [left, text, spoken] : cases) {
        // The expiry lies left after the epoch and now is the epoch itself, so left is the time
        // that remains. With 162s left of a lifetime of 120s the plain ratio would be 1.35, which
        // is why the fraction is checked against 1.
        const PairingCountdown countdown(Base::Date(left), {}, 120s);
        EXPECT_EQ(countdown.text(), text);
        EXPECT_EQ(countdown.spoken(), spoken);
        // The text is rounded up, so 200ms still shows one second and 0:00 appears when nothing is
        // left.
        EXPECT_EQ(countdown.isExpired(), left < 0s);
        EXPECT_LE(countdown.fraction, 1);
    }
}

TEST(OnboardingFlow, AClientCountsOneAttemptEachPassAndNeverMovesBackFromConnected) {
    using Step = OnboardingFlow::Step;
    Testing::FakeUserDefaults defaults;
    OnboardingFlow flow = OnboardingFlow(OnboardingFlow::Role::client, OnboardingFlow::Platform::ios).withIntro(false);
    EXPECT_TRUE(flow.leaveIntro());
    flow.advance();
    // True the first time in a pass, so that the caller counts one attempt however often pairing
    // restarts.
    EXPECT_TRUE(flow.pairingStarted());
    EXPECT_FALSE(flow.pairingStarted());

    EXPECT_FALSE(OnboardingIntroOnce{defaults}.wasShown());
    // Making the event also takes the flow back, which ends the pass: pairingStarted is true again
    // below. Recording it also marks the intro as shown, through the same defaults.
    OnboardingCounters{defaults}.record(flow.backEvent("1").value());
    EXPECT_EQ(OnboardingCounters{defaults}.all().at("onboarding_skipped.pair"), 1);
    EXPECT_TRUE(OnboardingIntroOnce{defaults}.wasShown());
    EXPECT_TRUE(flow.pairingStarted());

    flow.paired();
    EXPECT_FALSE(flow.back());
    EXPECT_TRUE(flow.showsOverSession());
    EXPECT_EQ(flow.connectedButton(), OnboardingFlow::ConnectedButton::getStarted);
    // Finishing does not change the step, which stays at connected.
    flow.advance();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(flow.step(), Step::connected);
}

} // namespace
} // namespace WimbraKit

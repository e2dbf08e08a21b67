/*
 * Checks the windows of the computer that shares its screen: pairing, pair requests, permissions,
 * settings, the panel and the indicator that stands in for a tray icon. Each test sets up the
 * rig's simulated clipboard, keyring, tray or permissions, shows a view, and acts on it through
 * accessible names, keys or clicks. Results are read from the view, from the model and from what
 * the rig recorded, such as opened scenes and composed mails. Windows opened through the rig are
 * recorded as scenes, so a test makes the view itself when it wants to use it. Time passes only
 * when a test advances the executor.
 */
#include "Cavuno/Views/Pairing/PairRequestView.h"
#include "Cavuno/Views/Pairing/PairingView.h"
#include "Cavuno/Views/Pairing/QRCode.h"
#include "Cavuno/Views/Sharing/HostPanel.h"
#include "Cavuno/Views/Sharing/HostSettingsView.h"
#include "Cavuno/Views/Sharing/PermissionsView.h"
#include "Cavuno/Views/Sharing/PressureTestView.h"
#include "Cavuno/Views/Sharing/SharingIndicator.h"
#include "Cavuno/Views/Shell/MenuBarLabel.h"
#include "Cavuno/Views/Style/Fonts.h"
#include "support/Await.h"
#include "support/Views/Inspection.h"
#include "support/Views/ShellRig.h"
#include "support/Views/ViewStage.h"

#include <QAccessibleInterface>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <qtestmouse.h>

namespace Cavuno {
namespace {

using Testing::findElement;
using Counts = Platform::UserDefaults::Counts;

// The stage and the rig are both given the executor and so are declared after it. The helpers
// settle the stage after an action, so that a test can check the result on the next line.
struct HostWindows : testing::Test {
    void perform(QWidget& window, std::string_view name) {
        Testing::perform(window, name);
        stage.settle();
    }

    // No real time passes: timers that fall due within the duration run on the manual executor.
    void wait(Base::Duration duration) {
        executor.advance(duration);
        stage.settle();
    }

    // Finds a window that the code under test opened by itself, for which the test holds no
    // pointer. Windows that exist but are hidden are passed over, so null means that none is on
    // show.
    template <typename Window>
    static Window* shown() {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<Window*>(candidate); window && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }
    static SharingIndicator* shownIndicator() { return shown<SharingIndicator>(); }

    // Reading the clipboard is asynchronous, so the executor is run until the answer is there.
    // Nothing comes back as `nullopt`, which the tests use to see that the link was removed.
    std::optional<std::string> clipboardText() { return Testing::await(executor, rig.clipboard.text(4096)); }
    bool hasDevices() { return !rig.model().approvedDevices->devices().empty(); }

    Testing::ManualExecutor executor;
    Testing::ViewStage stage{executor};
    Testing::ShellRig rig{executor};
};

TEST_F(HostWindows, ACopiedLinkIsConcealedAndLastsOnlyAsLongAsTheOffer) {
    PairingView window(rig.context());
    stage.show(window);
    // The window shows a code that lets a device pair, so it has to be kept out of captured
    // pictures of the screen.
    EXPECT_TRUE(rig.captureExclusion.windows.contains(window.winId()));
    perform(window, "Copy Link");
    EXPECT_EQ(clipboardText(), rig.model().pairingInvite()->url());
    EXPECT_EQ(rig.clipboard.visibility, Platform::Clipboard::Visibility::concealed);

    // An offer lasts three minutes, or 180 seconds. After 179 the window still counts one second,
    // and the last second takes away the link, its button and the copy on the clipboard.
    wait(179s);
    EXPECT_TRUE(findElement(window, "Expires in 1 second"));
    wait(1s);
    EXPECT_EQ(clipboardText(), std::nullopt);
    EXPECT_FALSE(findElement(window, "Copy Link"));

    stage.press(Qt::Key_Return); // "Generate Another Code".
    perform(window, "Copy Link");
    // Closing with Escape withdraws the second offer long before it would expire, and the
    // clipboard has to be emptied then as well.
    stage.press(Qt::Key_Escape);
    EXPECT_EQ(clipboardText(), std::nullopt);
    EXPECT_FALSE(rig.model().pairingInvite());
    // Two codes were made but pairing counts as started once, and leaving without a paired device
    // counts as skipped.
    EXPECT_EQ(rig.defaults.get<Counts>("onboarding.counters"), (Counts{{"onboarding_viewed.welcome_pair", 1},
                                                                       {"pairing_started", 1},
                                                                       {"onboarding_skipped.welcome_pair", 1}}));
}

TEST_F(HostWindows, WhatTheUserCopiedAfterTheLinkIsLeftAlone) {
    PairingView window(rig.context());
    stage.show(window);
    perform(window, "Copy Link");
    // The clipboard no longer holds the link, so closing the window must not clear it.
    rig.clipboard.write("mine", Platform::Clipboard::Visibility::ordinary);
    window.close();
    EXPECT_EQ(clipboardText(), "mine");
}

// A longer ticket, as one that names a relay, makes a denser code, which must not push the notes out of the window.
TEST_F(HostWindows, TheQRCodeLeavesRoomForTheNotesWhateverTheTicket) {
    for (const bool isOnline : {true, false}) {
        rig.model().ticketIsOnline = isOnline;
        // The lengths run 40, 49 and so on up to 400, which makes 41 tickets for each of the two
        // states. Small steps matter because a code grows in jumps as its text gets longer.
        for (std::size_t length = 40; length <= 400; length += 9) {
            rig.model().ticket = std::string(length, 'a');
            PairingView window(rig.context());
            stage.show(window);
            ASSERT_TRUE(findElement(window, "Pairing QR code"));
            EXPECT_EQ(Testing::layoutFaults(window), std::vector<std::string>())
                << length << (isOnline ? " online" : "");
        }
    }
}

TEST_F(HostWindows, OnlyTheFirstPairingGetsTheGuide) {
    {
        // The inner block destroys the first window before the second is made, so what the second
        // one knows of an earlier pairing comes from the rig.
        PairingView window(rig.context());
        stage.show(window);
        rig.pairByLink("Phone");
        stage.settle();
        EXPECT_TRUE(findElement(window, "Phone is connected"));
        perform(window, "Done");
    }
    PairingView window(rig.context());
    stage.show(window);
    rig.pairByLink("Laptop");
    stage.settle();
    EXPECT_TRUE(findElement(window, "Laptop paired"));
    perform(window, "Pair Another");
    // The new offer starts with its full time, not with what was left of the last one.
    EXPECT_TRUE(findElement(window, "Expires in 3 minutes"));
    // Each counter stays at one: the second pairing adds nothing to the record of the first steps.
    EXPECT_EQ(rig.defaults.get<Counts>("onboarding.counters"), (Counts{{"onboarding_viewed.welcome_pair", 1},
                                                                       {"pairing_started", 1},
                                                                       {"pairing_completed", 1},
                                                                       {"onboarding_viewed.connected", 1}}));
}

TEST_F(HostWindows, NoHabitOrHasteAllowsAPairRequest) {
    // Each entry is something a user may do without reading. All three have to end in a refusal.
    const std::vector<std::function<void(QWidget&)>> reflexes{
        [&](QWidget&) { stage.press(Qt::Key_Return); },
        [&](QWidget&) { stage.press(Qt::Key_Escape); },
        [&](QWidget& window) { window.close(); },
    };
    for (const auto& reflex : reflexes) {
        wait(1h); // Past the gate's limits.
        rig.requestPairing();
        PairRequestView window(rig.model());
        stage.show(window);
        EXPECT_TRUE(findElement(window, "Allow")->state().disabled);
        // "Allow" starts out disabled, and by now that delay is over. The reflex therefore meets a
        // button that could be pressed, and still must not press it.
        wait(1s);
        reflex(window);
        stage.settle();
        // The request has to be answered as well as hidden: the prompt is gone from the model and
        // no device was approved.
        EXPECT_FALSE(*rig.model().pairPrompt);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(hasDevices());
    }
}

TEST_F(HostWindows, ARequestOpensItsWindowAndTheFirstPairingItsOwn) {
    // The label watches the model and opens the windows, so it has to exist before the request
    // comes in.
    const MenuBarLabel label(rig.context());
    rig.requestPairing();
    PairRequestView window(rig.model());
    stage.show(window);
    wait(1s);
    perform(window, "Allow");
    EXPECT_TRUE(hasDevices());
    // The order counts: the request opens its own window, and allowing the first device then opens
    // the pairing window with its guide.
    EXPECT_EQ(rig.openedWindows, (std::vector{Scene::pairRequest, Scene::pair}));
}

TEST_F(HostWindows, AMissingPermissionOpensItsWindowOnceAtLaunch) {
    // The second argument is the permission for input control, the one missing here.
    rig.setPermissions(true, false);
    // The label is made twice within one run of the rig. What has been opened must be remembered
    // outside the label, or the second one would open the window again.
    for (int label = 0; label < 2; ++label) {
        const MenuBarLabel made(rig.context());
        stage.settle();
    }
    EXPECT_EQ(rig.openedWindows, std::vector{Scene::permissions});
}

TEST_F(HostWindows, WithoutATrayAWindowShowsWhoIsInControlForAsLongAsItLasts) {
    rig.hasTray = false;
    const MenuBarLabel label(rig.context());
    rig.share("Laptop");
    stage.settle();
    SharingIndicator* indicator = shownIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(findElement(*indicator, "Controlled by Laptop*"));
    // An attempt to close the indicator has no effect while somebody is in control, so the user
    // cannot lose sight of it.
    indicator->close();
    stage.settle();
    EXPECT_TRUE(indicator->isVisible());

    perform(*indicator, "Disconnect");
    EXPECT_FALSE(rig.model().control().arbiter().active());
    EXPECT_FALSE(shownIndicator());

    rig.share("Laptop");
    // The indicator is looked up anew for each session, since the earlier one is no longer on
    // show.
    stage.settle();
    EXPECT_TRUE(shownIndicator());
    rig.hasTray = true;
    // The tray can come and go while the program runs. Two seconds give the label time to notice
    // the change.
    wait(2s);
    EXPECT_FALSE(shownIndicator()) << "a tray that comes later takes over";
    rig.hasTray = false;
    wait(2s);
    EXPECT_TRUE(shownIndicator()) << "and one that goes hands back";
}

TEST_F(HostWindows, WithoutATrayTheStandInWarnsAsTheIconWouldAndLeadsToThePanel) {
    rig.hasTray = false;
    rig.setPermissions(true, false);
    const MenuBarLabel label(rig.context());
    stage.settle();
    // Without a tray the panel opens by itself at launch. It is closed here so that the last step
    // can show that the indicator brings it back.
    shown<HostPanel>()->close();
    rig.share("Laptop");
    stage.settle();
    SharingIndicator* indicator = shownIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(findElement(*indicator, "Missing Input Control"));
    perform(*indicator, "Review All Permissions…");
    // The scene was opened once at launch, because the permission is missing, and once more by the
    // button.
    EXPECT_EQ(rig.openedWindows, (std::vector{Scene::permissions, Scene::permissions}));

    rig.setPermissions(true, true);
    stage.settle();
    // The same indicator has to drop its warning when the permission is granted, without a new
    // session.
    EXPECT_FALSE(findElement(*indicator, "Missing Input Control"));
    EXPECT_FALSE(shown<HostPanel>());
    perform(*indicator, "Open Cavuno’s Panel");
    EXPECT_TRUE(shown<HostPanel>());
}

TEST_F(HostWindows, NoTextSendsTheUserToATrayThatIsNotThere) {
    rig.approve("Phone");
    // The same two views are shown with and without a tray, and each has to name the place where
    // the user will find the controls.
    for (const bool hasTray : {true, false}) {
        rig.hasTray = hasTray;
        HostSettingsView settings(rig.context());
        stage.show(settings);
        EXPECT_TRUE(findElement(settings, hasTray ? "Cavuno is ready in the tray*" : "Cavuno opens its panel*"));
        PairingView pairing(rig.context());
        stage.show(pairing);
        rig.pairByLink(hasTray ? "Laptop" : "Tablet");
        stage.settle();
        EXPECT_TRUE(findElement(pairing, hasTray ? "Manage your devices from the Cavuno icon in the tray."
                                                 : "Manage your devices in Cavuno’s panel*"));
    }
}

TEST_F(HostWindows, ForgettingAsksFirst) {
    rig.share("Tablet");
    HostPanel panel(rig.context(), std::nullopt);
    stage.show(panel);
    // The check at the top of the second round is what proves that "Cancel" kept the device.
    for (const auto answer : {"Cancel", "Forget"}) {
        EXPECT_TRUE(hasDevices());
        perform(panel, "More Options for Tablet");
        perform(*stage.frontmost(), "Forget…");
        perform(*stage.frontmost(), answer);
    }
    EXPECT_FALSE(hasDevices());
    // Tablet was also the device in control, so forgetting it brings the panel back to waiting.
    EXPECT_TRUE(findElement(panel, "Ready to connect"));
}

// Without a keyring there is no list to read again, nor anywhere to keep it aside, and it comes back with the keyring.
TEST_F(HostWindows, TheUnreadableTrustListOffersOnlyRepairsThatCanHelp) {
    for (const bool hasKeyring : {true, false}) {
        // Each round has a rig of its own, so that no state of the keyring carries over.
        Testing::ShellRig host{executor};
        // The damaged list is stored in both rounds. Whether the keyring can be reached is the one
        // difference.
        host.keychain.items[{"llc.hollbet.wimbra.host", "approvedDevices.v2"}] = Base::toBytes("damaged");
        if (!hasKeyring) {
            host.keychain.failure = Platform::KeychainError(Platform::KeychainError::Kind::unavailable, "none");
        }
        HostPanel panel(host.context(), std::nullopt);
        stage.show(panel);
        EXPECT_TRUE(findElement(panel, "Couldn’t read the list of approved devices: *")) << hasKeyring;
        // Both buttons have to be there with a keyring and absent without one, while the message
        // itself is expected either way.
        EXPECT_EQ(findElement(panel, "Read It Again") != nullptr, hasKeyring);
        EXPECT_EQ(findElement(panel, "Start a New List…") != nullptr, hasKeyring);
    }
}

// A keyring that keeps the list back, as one that waits to be unlocked does: until it gives the list, the panel does
// not say that no device is trusted.
TEST_F(HostWindows, SaysThatNoDeviceIsTrustedOnlyOnceTheListIsRead) {
    Testing::ManualExecutor keyring;
    Testing::ShellRig host{executor};
    // Set before the panel is made, so that its first read already waits on the separate executor.
    host.keyringThread = &keyring;
    HostPanel panel(host.context(), std::nullopt);
    stage.show(panel);
    EXPECT_TRUE(findElement(panel, "Can Control This Computer"));
    EXPECT_FALSE(findElement(panel, "None yet."));

    // An answer reaches the panel when the stage settles, and only then is the next request sent
    // to the keyring. One run would therefore stop after the key, so the two executors take turns.
    for (int turn = 0; turn < 4; ++turn) { // The key, then the list that its answer asks for.
        keyring.runUntilIdle();
        stage.settle();
    }
    EXPECT_TRUE(findElement(panel, "None yet."));
}

TEST_F(HostWindows, AFailedLoginItemSpringsBackAndSaysWhy) {
    // Just the first attempt fails. Had the switch stayed on after it, the second press would turn
    // it off, and the status below would not be enabled.
    rig.loginItem.failures = 1;
    HostSettingsView window(rig.context());
    stage.show(window);
    perform(window, "Open at Login");
    EXPECT_TRUE(findElement(window, "Couldn’t change it: read-only folder"));
    perform(window, "Open at Login");
    EXPECT_EQ(rig.loginItem.status(), Platform::LoginItem::Status::enabled);
    EXPECT_FALSE(findElement(window, "Couldn’t change it*"));
}

TEST_F(HostWindows, DamagedSettingsAreStillToldOnceAViewerShares) {
    rig.defaults.set("deviceID", Base::UUID::random().text());
    rig.defaults.damaged = {.reason = "it is cut short", .keptAs = "/home/u/.config/cavuno/defaults.json.damaged"};
    HostPanel panel(rig.context(), std::nullopt);
    stage.show(panel);
    // The notice was there before anyone connected. The panel now shows a session, which must not
    // push the notice out.
    rig.share();
    stage.settle();
    EXPECT_TRUE(findElement(panel, "Some settings couldn’t be read (it is cut short)*"));
}

TEST_F(HostWindows, CrashReportsAreMailedOrElseRevealed) {
    rig.diagnosticPayloads = {{Base::toBytes("{}"), executor.date()}};
    HostSettingsView window(rig.context());
    stage.show(window);
    // The maker's address unless a packager names another, and the user's own setting over both.
    perform(window, "Send by Email…");
    rig.configuration.texts["SupportAddress"] = "help@example.org";
    perform(window, "Send by Email…");
    rig.defaults.set("supportAddress", std::string("it@example.net"));
    perform(window, "Send by Email…");
    // Each press composed a new mail, and the address was chosen at that moment: a setting made
    // later overrides the one before it without the window being reopened.
    ASSERT_EQ(rig.otherPrograms.composed.size(), 3U);
    EXPECT_EQ(rig.otherPrograms.composed[0].recipient, "support@hollbet.llc");
    EXPECT_EQ(rig.otherPrograms.composed[1].recipient, "help@example.org");
    EXPECT_EQ(rig.otherPrograms.composed[2].recipient, "it@example.net");
    const Platform::Shell::Mail mail = rig.otherPrograms.composed.at(0);
    EXPECT_EQ(mail.subject, "Cavuno crash reports (1.2.0 (34))");
    EXPECT_TRUE(rig.otherPrograms.revealed.empty());

    rig.otherPrograms.hasMailProgram = false;
    perform(window, "Send by Email…");
    // Without a mail program the same files that the first mail carried are shown to the user
    // instead, so the reports can still be sent by hand.
    EXPECT_EQ(rig.otherPrograms.revealed, mail.attachments);
}

TEST_F(HostWindows, TheReopenLinkTakesTheRoomItNeedsUpToItsLimit) {
    rig.setPermissions(false, true);
    PermissionsView window(rig.model());
    stage.show(window);
    const QAccessibleInterface* link = findElement(window, "Already turned on? Reopen Cavuno to apply it.");
    ASSERT_TRUE(link);
    // Its one line is longer than the limit.
    EXPECT_EQ(link->rect().width(), Style::scaled(220));
}

TEST_F(HostWindows, ThePressureTestListGrowsWithItsWindowAndFollowsTheNewestLine) {
    PressureTestView window;
    stage.show(window);
    auto* lines = window.findChild<QPlainTextEdit*>();
    QWidget* canvas = window.childAt(200, 120);
    const int firstHeight = lines->height();
    window.resize(480, 900);
    stage.settle();
    // The window grew a good deal taller, and the list has to take up more than a token share of
    // it.
    EXPECT_GT(lines->height(), firstHeight + 100);

    const QScrollBar& scrolled = *lines->verticalScrollBar();
    // A click adds two lines, the press and the release, so 130 clicks make 260. The list keeps
    // the newest 200, and checking after each click covers the rounds before, at and after the
    // point where old lines start to go.
    for (int click = 1; click <= 130; ++click) {
        QTest::mouseClick(canvas, Qt::LeftButton);
        stage.settle();
        ASSERT_EQ(scrolled.value(), scrolled.maximum()) << "after " << 2 * click << " lines";
    }
    EXPECT_EQ(lines->document()->blockCount(), 200);
    EXPECT_EQ(lines->document()->lastBlock().text().toStdString(), "2 mouse pressure=0.00");

    // A list that the user has scrolled back stays where it is, and shows what has moved there.
    lines->verticalScrollBar()->setValue(20);
    QTest::mouseClick(canvas, Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(scrolled.value(), 20);
}

TEST(QRCode, TooLongATextGivesNoImage) {
    // A QR code holds at most 2,953 bytes, so 3,000 letters cannot be encoded and the result has
    // to be empty, not a cut or broken code.
    EXPECT_FALSE(qrImage(std::string(3000, 'x')));
}

} // namespace
} // namespace Cavuno

/*
 * Drives the window with the list of computers as a user of the keyboard or of a screen reader
 * would, and checks the paired computers, adding one by link and the section for the local
 * network. Most tests store a paired record, open the rig, then act on elements found by their
 * accessible names or send keys in focus order. The effect is read from the spoken names, the
 * model, the stored list or the session windows. Time and posted work move on a manual executor,
 * and the helpers settle the stage before they look. Scripted hosts stand in for the other
 * computers.
 */
#include "support/CapturedLog.h"
#include "support/Views/ConnectTabRig.h"
#include "support/Views/Inspection.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace Testing;
using namespace WimbraKit;
using Names = std::vector<std::string>;

// The order of the fields is the order in which they are made: the stage and the rig are given the
// executor, and the studio host is made by the rig's system. They are destroyed in reverse, so
// each outlives what was built from it.
class ComputerListTest : public testing::Test {
protected:
    void openWithStudio() {
        // The second display has an ampersand and a tag in its name. A menu that took either as a
        // mnemonic or as markup would no longer offer the name that the tests look for.
        studio.displays = {{1, "Main", 1920, 1080, 1, true}, {2, "Side & <i>", 1920, 1080, 1, false}};
        PairedHost record = studio.record();
        record.displays = {{CachedDisplay::from(studio.displays[0]), CachedDisplay::from(studio.displays[1])}};
        // The age in the row counts from the executor's clock, so a later `advance(5min)` yields
        // "5 minutes ago" exactly.
        record.lastConnected = executor.date();
        rig.system.storePaired({record});
        // The record has to be stored before the window opens, because tests look for the row
        // straight away.
        rig.open();
    }

    /// The sheet, alert or menu in front.
    QWidget& front() {
        // A sheet or menu may still be about to open or close, so pending work runs before the
        // frontmost one is asked for.
        stage.settle();
        QWidget* found = ViewStage::frontmost();
        return found ? *found : rig.window;
    }

    // Works by identity: `front()` falls back to the main window, so a different widget means that
    // something lies over it.
    bool hasModal() { return &front() != &rig.window; }

    void press(std::initializer_list<Qt::Key> keys) {
        for (const Qt::Key key : keys) {
            stage.press(key);
        }
    }

    /// Past "Add…" and "Connect".
    void openMenuByKeyboard() { press({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}); }

    // Sets the text through the accessibility interface, without focus or keys. The fatal
    // assertion leaves this helper only; the calling test goes on, already marked as failed.
    void enter(std::string_view fieldName, const std::string& text) {
        QAccessibleInterface* field = findElement(front(), fieldName);
        ASSERT_TRUE(field);
        field->setText(QAccessible::Value, QString::fromStdString(text));
    }

    const CapturedLog log;
    ManualExecutor executor;
    ViewStage stage{executor};
    ConnectTabRig rig{executor, stage};
    ScriptedHost studio = rig.system.makeHost("Studio");
};

TEST_F(ComputerListTest, AComputerIsOneLastingElementWhoseAgeAndStatusMoveOn) {
    openWithStudio();
    // The pointer is kept as the row's identity and compared again once its name has changed. The
    // star stands for the rest of the name, which holds the status and the age.
    const QAccessibleInterface* item = findElement(rig.window, "Studio*");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->role(), QAccessible::Button);
    // The row is spoken as a single button, so the buttons drawn inside it must not appear as
    // children.
    EXPECT_EQ(item->childCount(), 0);

    // Two Tabs put the focus on "Connect" before anything changes, so that the Space below also
    // proves that no update took the focus away.
    press({Qt::Key_Tab, Qt::Key_Tab});
    executor.advance(5min);
    rig.advertise({studio.service()});
    EXPECT_EQ(findElement(rig.window, "Studio, local, on your network, 2 displays, connected 5 minutes ago*"), item);

    // The focus has stayed on "Connect" through all that, and passes to "Cancel".
    press({Qt::Key_Space});
    EXPECT_TRUE(rig.sessionWindows.window(studio.id));
    // Connecting brought the session's window forward. The list has to be in front again for the
    // second Space to reach the same button, which now cancels.
    stage.show(rig.window);
    press({Qt::Key_Space});
    EXPECT_FALSE(rig.model().session());
    EXPECT_FALSE(rig.sessionWindows.window(studio.id));
}

TEST_F(ComputerListTest, ALiveSessionIsSwitchedAndAFailedOneReplaced) {
    openWithStudio();
    perform(rig.window, "Studio*");
    rig.stream(studio);
    // Holding the session keeps it alive to the end of the test, so a later session cannot have
    // the same address and the final inequality is reliable.
    const std::shared_ptr<ClientSession> live = rig.model().session();

    perform(rig.window, "Studio*", "Choose Display");
    perform(front(), "Side & <i>");
    stage.settle();
    // Choosing another display keeps the session and changes its selection, where a reconnection
    // would have made a new object.
    EXPECT_EQ(rig.model().session(), live);
    EXPECT_EQ(live->selectedDisplayID(), 2u);
    EXPECT_TRUE(rig.sessionWindow(studio).isActiveWindow());

    // Once the host has closed the connection, the same action on the row has to start a new
    // session instead of showing the ended one.
    studio.close();
    perform(rig.window, "Studio*");
    EXPECT_NE(rig.model().session(), live);
}

TEST_F(ComputerListTest, ADisplayIsChosenByKeyboard) {
    openWithStudio();
    openMenuByKeyboard();
    EXPECT_EQ(spokenNames(front()).front(), "Fingerprint " + nodeFingerprint(studio.nodeID));
    // The keys enter the list of displays, where the last Down moves from the first display to the
    // second, ID 2.
    press({Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return});
    ASSERT_TRUE(rig.model().session());
    EXPECT_EQ(rig.model().session()->selectedDisplayID(), 2u);
}

TEST_F(ComputerListTest, RenamesByKeyboardAndThroughTheAccessibilityTree) {
    openWithStudio();
    openMenuByKeyboard();
    press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    // Nothing is clicked before typing, so this also checks that the sheet opens with the focus in
    // its text field.
    stage.type("Desk");
    press({Qt::Key_Return});
    EXPECT_EQ(rig.system.storedPaired().at(0).alias, "Desk");

    perform(rig.window, "Desk*", "Rename");
    // The field is labelled with the computer's own name, "Studio", and holds the alias as its
    // value. An alias therefore never hides which computer is being renamed.
    EXPECT_EQ(findElement(front(), "Studio")->text(QAccessible::Value), "Desk");
    enter("Studio", "dropped");
    // Escape drops the text: the next lookup still finds the row under "Desk".
    press({Qt::Key_Escape});

    perform(rig.window, "Desk*", "Rename");
    enter("Studio", std::string(trickyName));
    perform(front(), "Save");
    EXPECT_FALSE(hasModal());
    EXPECT_TRUE(findElement(rig.window, std::string(trickyName) + ", *"));
}

TEST_F(ComputerListTest, UnpairingAsksFirstAndEndsTheSession) {
    // Has to come before `openWithStudio()`, which copies the name into the stored record.
    studio.name = trickyName;
    openWithStudio();
    perform(rig.window, "<b>*");
    rig.stream(studio);

    perform(rig.window, "<b>*", "Unpair");
    EXPECT_TRUE(findElement(front(), "Unpair “" + studio.name + "”?"));
    perform(front(), "Cancel");
    // Cancelling must leave the stream running. The second round takes the other answer and
    // expects the connection and the record to go together.
    EXPECT_TRUE(studio.isConnected());

    perform(rig.window, "<b>*", "Unpair");
    perform(front(), "Unpair");
    EXPECT_TRUE(findElement(front(), "None yet."));
    EXPECT_FALSE(studio.isConnected());
    EXPECT_TRUE(rig.system.storedPaired().empty());
}

// A keyring that keeps the list back, as one that waits to be unlocked does: until it gives the list, the window does
// not say that no computer is paired.
TEST_F(ComputerListTest, SaysThatNoComputerIsPairedOnlyOnceTheListIsRead) {
    // A second executor serves the keyring alone. Settling the stage does not run it, so the read
    // stays pending for as long as the test wants.
    ManualExecutor keyring;
    ConnectTabRig slow(executor, stage, &keyring);
    slow.open();
    stage.settle();
    EXPECT_FALSE(findElement(slow.window, "None yet."));

    keyring.runUntilIdle();
    stage.settle();
    EXPECT_TRUE(findElement(slow.window, "None yet."));
}

TEST_F(ComputerListTest, UnpairsByKeyboardAndSaysWhenThatWasNotSaved) {
    openWithStudio();
    // Set after the window has opened, so the list was read normally and just the saving fails.
    rig.system.keychain.writeFailure = Platform::KeychainError(Platform::KeychainError::Kind::locked, "locked");
    openMenuByKeyboard();
    // Up from the top of the menu wraps to its last entry, which unpairs. In the question, two
    // Tabs are needed to reach the button that confirms.
    press({Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return});
    // The computer leaves the list in memory although the write failed, and the window has to show
    // the error so that the user learns that the change was not kept.
    EXPECT_TRUE(rig.model().pairedHosts().hosts->empty());
    ASSERT_TRUE(rig.model().saveError.get());
    EXPECT_TRUE(findElement(rig.window, *rig.model().saveError.get()));
}

// Without a keyring, or a message bus to reach one by, there is nowhere to store a new list.
TEST_F(ComputerListTest, AnUnreadableListOffersToStartAnewOnlyWhereAKeyringIsReached) {
    using Kind = Platform::KeychainError::Kind;
    // An empty second value means that the keyring answers but holds unreadable bytes. With the
    // other two, the keyring itself fails.
    const std::pair<const char*, std::optional<Kind>> cases[] = {
        {"damaged", std::nullopt}, {"no keyring", Kind::unavailable}, {"no message bus", Kind::unreachable}};
    for (const auto& [named, missing] : cases) {
        ConnectTabRig viewer{executor, stage};
        viewer.system.keychain.items[{"llc.hollbet.wimbra.client", "pairedHosts"}] = Base::toBytes("damaged");
        if (missing) {
            viewer.system.keychain.failure = Platform::KeychainError(*missing, "none");
        }
        viewer.open();
        EXPECT_TRUE(findElement(viewer.window, "Your paired computers couldn’t be read*")) << named;
        // The offer has to appear exactly when `missing` is empty. The message above it is
        // expected in all three cases.
        EXPECT_EQ(findElement(viewer.window, "Start a New List…") != nullptr, !missing) << named;
    }
}

TEST_F(ComputerListTest, ALinkIsCheckedBeforeItIsOffered) {
    ScriptedHost self = rig.system.makeHost("Myself");
    // With the node ID of the viewer's own node, this host's invitation is one that the viewer
    // would be sending to itself.
    self.nodeID = rig.system.node->nodeID();

    PairingInvite ownDevice = studio.invite();
    // This link carries the viewer's device ID but the studio's key, to tell the two ways of
    // recognising oneself apart.
    ownDevice.hostDeviceID = rig.deviceID;
    PairingInvite badTicket = studio.invite();
    badTicket.ticket = "nonsense";

    // The order matters: the refused links leave the sheet on its text field for the next round,
    // while the last one is accepted and leaves the question open for "Pair" below. That link is
    // the one refused just before it, with spaces added: once the node is bound, the key decides
    // and the matching device ID no longer counts.
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"garbage", true, "This isn’t a Cavuno pairing link*"},
        {badTicket.url(), true, "This isn’t a Cavuno pairing link*"},
        {self.invite().url(), true, "This link is for this computer*"},
        {ownDevice.url(), false, "This link is for this computer*"},
        {" " + ownDevice.url() + " ", true, "Pair with “Studio”?"},
    };
    rig.open();
    perform(rig.window, "Add…");
    for (const auto& [link, isNodeBound, outcome] : cases) {
        rig.isNodeBound = isNodeBound;
        enter("Pairing Link", link);
        // The pattern fits each of the error texts in the table, so the check holds whichever
        // error the previous round left.
        EXPECT_FALSE(findElement(front(), "This*")) << "editing clears the error";
        perform(front(), "Continue");
        EXPECT_TRUE(findElement(front(), outcome)) << link;
    }
    perform(front(), "Pair");
    EXPECT_FALSE(hasModal());
    EXPECT_TRUE(rig.viewer.session(rig.deviceID));
}

TEST_F(ComputerListTest, AddsByKeyboardWithoutReturnSkippingTheFingerprint) {
    rig.open();
    press({Qt::Key_Tab, Qt::Key_Space});
    EXPECT_TRUE(findElement(front(), "Continue")->state().disabled);
    // "Continue" is disabled while the field is empty, yet Return in the field still has to
    // explain what is missing.
    press({Qt::Key_Return});
    EXPECT_TRUE(findElement(front(), "This isn’t*"));

    stage.type(QString::fromStdString(studio.invite().url()));
    // The first Return reads the link and opens the question. The second one must not answer it,
    // which the fingerprint still on show proves.
    press({Qt::Key_Return, Qt::Key_Return});
    EXPECT_TRUE(findElement(front(), "Host fingerprint:\n" + nodeFingerprint(studio.nodeID) + "\n*"));
    // Escape steps back to the link, Return asks again, and then two Tabs and a Space press the
    // button on purpose.
    press({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space});
    EXPECT_TRUE(rig.sessionWindows.window(studio.id));
    EXPECT_FALSE(rig.model().isAddingHost.get());
}

TEST_F(ComputerListTest, AnOpenedLinkIsReadAtOnceAndItsNameCannotForgeAFingerprint) {
    PairingInvite forged = studio.invite();
    // The name tries to close the quotation and start a line of its own. The expected title turns
    // the line feed and U+2028 into spaces and drops U+202E, which would reverse the text after
    // it, so all of it stays on one line between the quotation marks.
    forged.hostName = "Studio”?\nHost fingerprint:\u2028AAAA\u202E";
    rig.openedLink = forged.url();
    rig.open();
    EXPECT_EQ(spokenNames(front()).front(), "Pair with “Studio”? Host fingerprint: AAAA”?");
    // Reading the link also takes it away, so it is not handled a second time.
    EXPECT_EQ(rig.openedLink.get(), std::nullopt);

    const ScriptedHost other = rig.system.makeHost("Other");
    // A second link arrives while the first question is still open. It replaces that question, so
    // "Pair" leads to the other computer.
    rig.openedLink = other.invite().url();
    perform(front(), "Pair");
    EXPECT_FALSE(hasModal());
    EXPECT_TRUE(rig.viewer.session(other.id));
}

TEST_F(ComputerListTest, ARefusedPairingKeepsTheSheetOpenUntilItIsCancelled) {
    openWithStudio();
    ScriptedHost impostor = rig.system.makeHost("Studio");
    // Same device ID as the paired studio but a node of its own, so the stored key and the offered
    // one disagree.
    impostor.id = studio.id;
    rig.openedLink = impostor.invite().url();
    perform(front(), "Pair");
    EXPECT_TRUE(findElement(front(), "This computer is already paired with a different key*"));

    press({Qt::Key_Escape});
    EXPECT_FALSE(hasModal());
    // The error lives in the model, so closing the sheet has to clear it, or the next sheet would
    // open with it.
    EXPECT_EQ(rig.model().pairingError.get(), std::nullopt);
}

TEST_F(ComputerListTest, TheNetworkSectionListsStrangersAndRecoversFromAFailure) {
    openWithStudio();
    ScriptedHost self = rig.system.makeHost("Myself");
    self.nodeID = rig.system.node->nodeID();
    // Leaves out the first two names, those of "Add…" and of the studio's row, which come before
    // the section.
    const auto section = [this] {
        const Names names = spokenNames(front());
        return Names(names.begin() + 2, names.end());
    };

    rig.system.discovery.setFailure({{.text = "no daemon"}});
    EXPECT_EQ(section(), (Names{"On This Network", "Can’t search this network: no daemon", "Try Again"}));
    // The cause is removed first, so that "Try Again" starts a search that works.
    rig.system.discovery.setFailure({});
    perform(rig.window, "Try Again");
    rig.advertise({self.service(), studio.service()});
    // Both advertised computers are left out, the viewer itself and the one already paired, so the
    // section still says that it is looking.
    EXPECT_EQ(section(), (Names{"On This Network, Loading", "Looking for computers on this network…"}));
    // A `QPointer` turns null when its object is destroyed, which shows whether an update kept the
    // element or replaced it.
    const QPointer<QObject> looking = findElement(rig.window, "Looking for computers on this network…")->object();
    self.name = "Myself, renamed";
    rig.advertise({self.service(), studio.service()});
    EXPECT_TRUE(looking) << "the same text was made anew";

    const std::string name(trickyName);
    // The argument `false` advertises a computer that takes no pairing requests. "Pair" then
    // explains what to do on that computer instead of sending a request.
    rig.advertise({self.service(), rig.system.makeHost(name).service(false)});
    EXPECT_EQ(section(), (Names{"On This Network, Loading", name + ", Not paired", "Pair " + name}));
    perform(rig.window, "Pair " + name);
    EXPECT_TRUE(findElement(front(), "On “" + name + "”, open the Pair window*"));
}

TEST_F(ComputerListTest, AStrangersRowStaysTheSameElementWhileOthersComeAndGo) {
    rig.open();
    const ScriptedHost alpha = rig.system.makeHost("Alpha");
    const ScriptedHost bravo = rig.system.makeHost("Bravo");
    const ScriptedHost delta = rig.system.makeHost("Delta");
    rig.advertise({bravo.service(), delta.service()});
    QAccessibleInterface* row = findElement(rig.window, "Bravo, Not paired");
    QAccessibleInterface* pair = findElement(rig.window, "Pair Bravo");
    ASSERT_TRUE(row && pair);
    // Equal interface pointers alone could come from a reused address. The `QPointer` shows that
    // the button itself survived.
    const QPointer<QObject> button = pair->object();

    // One comes before it, one goes, and its own record changes.
    rig.advertise({alpha.service(), bravo.service(false), delta.service()});
    rig.advertise({alpha.service(), bravo.service(false)});
    EXPECT_EQ(findElement(rig.window, "Bravo, Not paired"), row);
    EXPECT_EQ(findElement(rig.window, "Pair Bravo"), pair);
    EXPECT_TRUE(button);
    const Names names = spokenNames(rig.window);
    // Counts from the end, because other elements of the window come first. Alpha arrived last and
    // is still listed before Bravo.
    EXPECT_EQ(Names(names.end() - 4, names.end()),
              (Names{"Alpha, Not paired", "Pair Alpha", "Bravo, Not paired", "Pair Bravo"}));

    // It pairs as the computer now asks: this one no longer takes requests.
    perform(rig.window, "Pair Bravo");
    EXPECT_TRUE(findElement(front(), "On “Bravo”, open the Pair window*"));
}

TEST_F(ComputerListTest, EveryElementStaysWhileThePairedComputersChangePlaces) {
    const ScriptedHost attic = rig.system.makeHost("Attic");
    PairedHost recent = studio.record();
    // Just the studio has a time of last connection, which puts it before Attic until Attic is
    // found on the network.
    recent.lastConnected = executor.date();
    rig.system.storePaired({recent, attic.record()});
    rig.open();
    const ScriptedHost bravo = rig.system.makeHost("Bravo");
    rig.advertise({bravo.service()});
    const auto spoken = [this] {
        const Names names = spokenNames(rig.window);
        return Names(names.begin() + 1, names.end());
    };
    ASSERT_EQ(spoken().front().substr(0, 8), "Studio, ");
    std::vector<QPointer<QObject>> elements;
    for (const char* name : {"Studio*", "Attic*", "On This Network*", "Bravo, Not paired", "Pair Bravo"}) {
        QAccessibleInterface* element = findElement(rig.window, name);
        ASSERT_TRUE(element) << name;
        elements.emplace_back(element->object());
    }

    press({Qt::Key_Tab, Qt::Key_Tab});
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Makes sure that the focus really lies inside the studio's row, the one about to move.
    // Otherwise the later check would prove nothing about moving it.
    ASSERT_TRUE(focused && qobject_cast<QWidget*>(elements[0].data())->isAncestorOf(focused));

    // Found on this network, the computer that was last goes first.
    rig.advertise({attic.service(), bravo.service()});
    stage.settle();
    EXPECT_EQ(spoken().front().substr(0, 13), "Attic, local,");
    EXPECT_EQ(QApplication::focusWidget(), focused);
    for (const QPointer<QObject>& element : elements) {
        EXPECT_TRUE(element) << "an element was made anew";
    }
}

TEST_F(ComputerListTest, HostileRecordsBreakNoLayoutAtAnyWidth) {
    PairedHost record = studio.record();
    record.name = std::string(5000, 'W');
    record.modelName = std::string(5000, 'M');
    record.osVersion = "1";
    // The height of four thousand million exceeds a signed 32-bit integer, whose limit is
    // 2,147,483,647, but still fits an unsigned one.
    record.displays = {{{1, std::string(5000, 'D'), 1, 4'000'000'000}}};
    rig.system.storePaired({record});
    rig.open();
    // The pairs 499 and 500, and 699 and 700, try the layout on both sides of each of those
    // widths.
    for (const int width : {320, 499, 500, 699, 700, 1300}) {
        rig.window.resize(width, 560);
        stage.settle();
        EXPECT_EQ(layoutFaults(rig.window), Names{}) << width;
        EXPECT_LT(findElement(rig.window, "WWW*")->rect().height(), 1200) << width;
    }
    for (const char* action : {"Choose Display", "Rename", "Unpair"}) {
        perform(rig.window, "WWW*", action);
        EXPECT_EQ(layoutFaults(front()), Names{}) << action;
        EXPECT_LT(front().height(), 300) << action;
    }
}

TEST_F(ComputerListTest, ASheetDoesNotOutliveTheList) {
    openWithStudio();
    perform(rig.window, "Add…");
    ASSERT_TRUE(hasModal());
    for (QWidget* widget : rig.window.findChildren<QWidget*>()) {
        if (dynamic_cast<HostsView*>(widget)) {
            Style::discard(widget);
        }
    }
    // The sheet has to go together with the view that opened it. The model lives on, so its flag
    // is checked too: left set, it would claim that a computer is still being added.
    EXPECT_FALSE(hasModal());
    EXPECT_FALSE(rig.model().isAddingHost.get());
}

} // namespace
} // namespace Cavuno

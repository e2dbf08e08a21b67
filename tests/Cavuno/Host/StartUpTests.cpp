/*
 * Starts a host on faked services, prepares or breaks one of them, and checks what the host keeps,
 * reports and recovers. Whatever a test puts on the rig before it first uses model() is in place
 * when the host starts, so faults are set first and the model is asked afterwards. Calling
 * rig.start() begins another run on the same stores, or on a keychain handed to it, and so tells
 * what was saved from what was merely in memory. Timed work waits for the executor: settle()
 * finishes what is pending, while advance() lets retries, polls and grace periods come due.
 */
#include "Base/Text.h"
#include "HostTest.h"
#include "support/Await.h"

namespace Cavuno {
namespace {

using HostStartUp = HostTest;
using HostPermissionFlow = HostTest;

// The item that tests damage, withhold and compare byte for byte. Its account differs from the
// obsolete "approvedDevices" only by the suffix, and copies that are set aside begin with this
// account followed by ".unreadable-".
const Platform::Keychain::ItemName trustList{"llc.hollbet.wimbra.host", "approvedDevices.v2"};
// Of the kind that is neither locked nor unavailable, so the host can't put it down to a keyring
// that is merely closed or missing. Its text ends up in unreadableTrustList, where tests look for
// "refused".
const Platform::KeychainError refusal(Platform::KeychainError::Kind::failed, "refused");

TEST_F(HostStartUp, IdentityAndSettingsSurviveARestart) {
    // Neither value is usable: one is no UUID, the other is text where a yes or no belongs. The
    // host has to make an identity of its own and fall back to sharing the clipboard, which is the
    // default.
    rig.defaults.set("deviceID", std::string("not a UUID"));
    rig.defaults.set("sharesClipboard", std::string("no"));
    const Base::UUID deviceID = model().deviceID;
    const std::string nodeID = await(executor, model().nodeBinding())->nodeID();
    EXPECT_TRUE(*model().sharesClipboard && *model().sharesWallpaper && *model().allowsLANPairRequests);
    EXPECT_FALSE(*model().matchesClientResolution);

    // Both settings are moved away from their defaults, so that a restart which lost them and fell
    // back would be noticed.
    model().sharesClipboard = false;
    model().matchesClientResolution = true;
    const std::string device = rig.approve();
    rig.start();

    EXPECT_EQ(model().deviceID, deviceID);
    EXPECT_EQ(rig.node->nodeID(), nodeID);
    EXPECT_THAT(rig.node->approvedNodeIDs(), ElementsAre(device));
    EXPECT_FALSE(*model().sharesClipboard);
    EXPECT_TRUE(*model().matchesClientResolution);
}

TEST_F(HostStartUp, AnIdentityThatCannotBeReadIsKeptAsideAndReplacedOnceWithANotice) {
    // A number where text belongs. The old value is kept under "deviceID.unreadable" with its type
    // unchanged, so the check compares with an integer and not with its text.
    rig.defaults.set("deviceID", std::int64_t{5});
    const Base::UUID replaced = model().deviceID;
    EXPECT_EQ(rig.defaults.value("deviceID.unreadable"), Platform::UserDefaults::Value(std::int64_t{5}));
    EXPECT_THAT(*model().settingsNotice, Optional(HasSubstr("devices paired with it before must pair again")));

    // The second run finds the replacement, which reads well, so it keeps that identity and has
    // nothing to tell.
    rig.start();
    EXPECT_EQ(model().deviceID, replaced);
    EXPECT_EQ(*model().settingsNotice, std::nullopt);
}

TEST_F(HostStartUp, DamagedSettingsAreToldOnceWithoutCostingTheIdentity) {
    const Base::UUID identity = Base::UUID::random();
    rig.defaults.set("deviceID", identity.text());
    // With keptAs set, the notice must carry both the reason and the place of the copy. The
    // identity itself was readable, so it stays and no new pairing is called for.
    rig.defaults.damaged = {.reason = "it is cut short", .keptAs = "/home/u/.config/cavuno/defaults.json.damaged"};
    EXPECT_EQ(model().deviceID, identity);
    const auto told = Optional(AllOf(HasSubstr("it is cut short"), HasSubstr("defaults.json.damaged")));
    EXPECT_THAT(*model().settingsNotice, told);
    rig.share();
    EXPECT_THAT(*model().settingsNotice, told) << "a viewer that starts at once must not hide it";

    // Now there is no copy to name, and the identity is gone as well. Both facts have to fit into
    // the one notice, since neither may push the other out.
    rig.defaults.damaged = {.reason = "it holds no settings"};
    rig.defaults.remove("deviceID");
    rig.start();
    EXPECT_NE(model().deviceID, identity);
    EXPECT_THAT(*model().settingsNotice,
                Optional(AllOf(HasSubstr("must pair again"), HasSubstr("The file is left as it is"))));
}

TEST_F(HostStartUp, DamageAnywhereInTheFileOrAnotherSpellingKeepsTheIdentityAndTheSettingsAfterIt) {
    // Upper case without braces is the form that deviceID.text() gives and that the host writes
    // back. The cases with another spelling must come out in this form.
    constexpr std::string_view identity = "6B29FC40-CA47-1067-B31D-00DD010662DA";
    // This stands after the damage in each case. Sharing is on by default, so a false can come
    // only from having read on past the damaged spot.
    constexpr std::string_view rest = "  \"sharesClipboard\": false\n}";
    const struct {
        const char* change;
        std::string file;
        // Tells whether a notice is due. An unusual spelling of the identity is read and tidied
        // without a word; only a file that doesn't parse is reported.
        bool isDamaged;
    } cases[] = {
        {"garbage in the middle",
         fmt::format("{{\n  \"allowsLANPairRequests\": true,\n\x01 garbage\n  \"deviceID\": \"{}\",\n{}", identity,
                     rest),
         true},
        {"a mistyped value",
         fmt::format("{{\n  \"allowsLANPairRequests\": no,\n  \"deviceID\": \"{}\",\n{}", identity, rest), true},
        {"a nested value cut short",
         fmt::format("{{\n  \"a\": {{\n    \"counts\": {{\n  \"deviceID\": \"{}\",\n{}", identity, rest), true},
        {"lower case", fmt::format("{{\n  \"deviceID\": \"{}\",\n{}", Base::lowercased(identity), rest), false},
        {"braces and spaces", fmt::format("{{\n  \"deviceID\": \" {{{}}} \",\n{}", identity, rest), false},
    };
    for (const auto& [change, file, isDamaged] : cases) {
        // Each case needs a first start of its own on a folder of its own, which the fixture's
        // single host can't give.
        FakeHost host;
        const Base::Path settings = host.rig.folder / ".config/cavuno/defaults.json";
        writeText(settings, file);
        // Set before the first use of model(), which is when the file is read.
        host.rig.usesSettingsFile = true;
        EXPECT_EQ(host.model().deviceID.text(), identity) << change;
        EXPECT_FALSE(*host.model().sharesClipboard) << change;
        EXPECT_EQ(host.model().settingsNotice->has_value(), isDamaged) << change;

        // The first run must have left a sound file behind: the second one reads the same identity
        // and setting but finds nothing to report, and the identity now stands in its usual
        // spelling.
        host.rig.start();
        EXPECT_EQ(host.model().deviceID.text(), identity) << change;
        EXPECT_FALSE(*host.model().sharesClipboard) << change;
        EXPECT_EQ(*host.model().settingsNotice, std::nullopt) << change;
        EXPECT_THAT(readText(settings), HasSubstr(fmt::format("\"deviceID\": \"{}\"", identity))) << change;
    }
}

TEST_F(HostStartUp, ASettingThatCannotBeSavedSaysWhyAndShowsWhatIsStored) {
    // Saving fails from here on. The assignment then doesn't stick: the setting goes back to the
    // stored true and keeps the reason beside it, so that a switch never shows something that the
    // next start would undo.
    rig.defaults.failure = "No space left on device";
    model().sharesClipboard = false;
    EXPECT_TRUE(*model().sharesClipboard);
    EXPECT_EQ(model().sharesClipboard.failure(), "No space left on device");

    rig.defaults.failure = std::nullopt;
    // The same value again, now that it can be saved. It must not be taken for a change already
    // made, and success clears the earlier reason.
    model().sharesClipboard = false;
    EXPECT_FALSE(*model().sharesClipboard);
    EXPECT_EQ(model().sharesClipboard.failure(), std::nullopt);
    rig.start();
    EXPECT_FALSE(*model().sharesClipboard);
}

TEST_F(HostStartUp, AnUnreadableTrustListIsReportedAndNeverOverwritten) {
    // These bytes are no list of devices. The keychain hands them over without an error, so this
    // is damage and not a refusal.
    rig.keychain.items[trustList] = Base::toBytes("damaged");
    EXPECT_EQ(*model().unreadableTrustList, "it is damaged");
    // Waiting for a keyring is another state, in which the list may come back by itself. Damage
    // doesn't pass, so the flag stays off.
    EXPECT_FALSE(*model().trustListAwaitsKeyring);
    EXPECT_TRUE(*model().needsWallpaperNotice);

    // Pairing goes on working from memory, and receiving the displays proves that the viewer was
    // let in. Saving that pairing over the damaged item would destroy what might still be rescued,
    // hence the comparison of the bytes.
    rig.pairByLink().expect<Messages::DisplayList>();
    EXPECT_EQ(rig.keychain.items[trustList], Base::toBytes("damaged"));
}

TEST_F(HostStartUp, PairingsMadeWhileTheTrustListIsUnreadableAreKeptOnceTheUserStartsItAnew) {
    rig.keychain.items[trustList] = Base::toBytes("damaged");
    EXPECT_THAT(*model().unreadableTrustList, Optional(Not(IsEmpty())));
    rig.pairByLink("Phone").expect<Messages::DisplayList>();
    // The phone is known only in memory so far; its ID is noted here to find it again after the
    // restart.
    const std::string phone = model().approvedDevices->devices().at(0).nodeID;

    // Reading again fails as long as the item is damaged, and writes nothing.
    std::optional<std::string> failure;
    model().trustListRepair().readAgain([&](const std::string& why) { failure = why; });
    settle();
    EXPECT_THAT(failure, Optional(Not(IsEmpty())));
    EXPECT_EQ(rig.keychain.items[trustList], Base::toBytes("damaged"));

    // Starting anew moves the damaged bytes to another item and then stores the devices paired
    // meanwhile, so nothing of either is lost.
    model().trustListRepair().startAnew({});
    settle();
    EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
    std::vector<std::string> aside;
    // The end of the account name isn't fixed, so the copy is looked for by its beginning and by
    // its bytes. Exactly one may exist: the failed reading above must not have made another.
    for (const auto& [name, bytes] : rig.keychain.items) {
        if (name.account.starts_with("approvedDevices.v2.unreadable-") && bytes == Base::toBytes("damaged")) {
            aside.push_back(name.account);
        }
    }
    EXPECT_THAT(aside, SizeIs(1));
    rig.start();
    EXPECT_THAT(rig.node->approvedNodeIDs(), ElementsAre(phone));
    EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
}

/// Refuses to read the list of approved devices while `isFailing` is set.
struct FlakyKeychain : FakeKeychain {
    std::optional<Base::Bytes> read(const ItemName& name) override {
        // Just this one item fails. The node's key can still be read, so the host binds and
        // accepts viewers while it doesn't know whom it approved.
        if (name == trustList && isFailing) {
            throw refusal;
        }
        return FakeKeychain::read(name);
    }
    // On from the beginning, because the start itself has to meet the failure. A test turns it off
    // to let the list come back.
    bool isFailing = true;
};

TEST_F(HostStartUp, ATrustListThatComesBackTakesThePairingsMadeMeanwhile) {
    FlakyKeychain keychain;
    const std::string tablet = rig.approve("Tablet");
    // The tablet was approved in the rig's own keychain. The flaky one needs the same items, or
    // there would be no stored list to come back.
    keychain.items = rig.keychain.items;
    rig.start(keychain);
    EXPECT_THAT(*model().unreadableTrustList, Optional(HasSubstr("refused")));
    // That the list could be read again changes nothing by itself here: unreadableTrustList is
    // cleared by the repair further down.
    keychain.isFailing = false;
    rig.pairByLink("Phone").expect<Messages::DisplayList>();
    const std::string phone = model().approvedDevices->devices().at(0).nodeID;

    model().trustListRepair().startAnew({}); // Finds the list readable, so replaces nothing.
    settle();
    EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
    // Copied back because rig.start() without an argument uses the rig's own keychain. This also
    // takes the host off the local one before that is destroyed.
    rig.keychain.items = keychain.items;
    rig.start();
    // Both lists are merged with the device paired last in front: the phone from memory, then the
    // tablet from the stored list.
    EXPECT_THAT(model().approvedDevices->devices(), ElementsAre(testing::Field(&ApprovedDevice::nodeID, phone),
                                                                testing::Field(&ApprovedDevice::nodeID, tablet)));
}

// A device of the stored list that pairs again while the list cannot be read, and is then forgotten, is not brought
// back by the stored list once it can be read, whether it is read again or the user starts it anew.
TEST_F(HostStartUp, ADeviceForgottenWhileTheTrustListIsUnreadableStaysForgottenOnceItComesBack) {
    const std::function<void(TrustListRepair&)> comingBack[] = {
        [](TrustListRepair& repair) { repair.readAgain({}); },
        [](TrustListRepair& repair) { repair.startAnew({}); },
    };
    for (const auto& comeBack : comingBack) {
        // The rounds share one rig, so what the first one stored must not reach the second.
        rig.keychain.items.clear();
        const std::string tablet = rig.approve("Tablet");
        FlakyKeychain keychain;
        keychain.items = rig.keychain.items;
        rig.start(keychain);
        ASSERT_THAT(*model().unreadableTrustList, Optional(HasSubstr("refused")));
        // The same node ID as the approved tablet, but the host can't know it now. It has to pair
        // again with the token of a fresh invite, like a stranger.
        ScriptedViewer& again = rig.connect(tablet);
        again.hello("Tablet");
        model().newPairingOffer();
        again.pair(model().pairingInvite().value().token);
        settle();
        ASSERT_TRUE(model().approvedDevices->contains(tablet));
        // The stored list still names the tablet and can't be corrected at this moment. The host
        // must remember the removal itself, or the later merge would take the tablet for a device
        // that was merely not loaded.
        model().forget(tablet);
        settle();

        keychain.isFailing = false;
        comeBack(model().trustListRepair());
        settle();
        EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
        EXPECT_FALSE(model().approvedDevices->contains(tablet));
        EXPECT_FALSE(rig.node->approvedNodeIDs().contains(tablet));
        // A last run on the stored items shows that the removal was written to the list and not
        // just applied in memory.
        rig.keychain.items = keychain.items;
        rig.start();
        EXPECT_FALSE(model().approvedDevices->contains(tablet));
    }
}

TEST_F(HostStartUp, AnObsoleteItemThatCannotBeDeletedDoesNotCostTheTrustList) {
    struct StubbornKeychain : FakeKeychain {
        void remove(const ItemName& name) override {
            // Matches the older account alone, so that removing any other item still works.
            if (name.account == "approvedDevices") {
                throw refusal;
            }
            FakeKeychain::remove(name);
        }
    } keychain;
    const std::string device = rig.approve();
    keychain.items = rig.keychain.items;

    rig.start(keychain);
    EXPECT_TRUE(model().approvedDevices->contains(device));
    EXPECT_EQ(*model().lastError, std::nullopt);
    // The failure goes to the log and not to lastError: the user has lost nothing and has nothing
    // to do about it.
    EXPECT_TRUE(log.contains("Removing the obsolete list of approved devices failed"));
    // The local keychain is destroyed before the fixture's rig, so the host is moved back to the
    // rig's own one first.
    rig.start();
}

// Deleting the older list at the start is not worth a prompt for the keyring's password of its own: on a locked
// keyring the item is left for a start on an unlocked one.
TEST_F(HostStartUp, TheObsoleteItemIsDeletedOnlyWhileTheKeyringIsUnlocked) {
    const Platform::Keychain::ItemName obsolete{"llc.hollbet.wimbra.host", "approvedDevices"};
    const std::string device = rig.approve();
    rig.keychain.items[obsolete] = Base::toBytes("[]");
    int prompts = 0;
    // A prompt that is set stands for a locked keyring, and counting its calls shows whether the
    // host would have bothered the user. Clearing it below stands for an unlocked one.
    rig.keychain.unlockPrompt = [&] { ++prompts; };

    rig.start();
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(rig.keychain.items.contains(obsolete));
    EXPECT_TRUE(model().approvedDevices->contains(device));

    rig.keychain.unlockPrompt = nullptr;
    rig.start();
    EXPECT_FALSE(rig.keychain.items.contains(obsolete));
}

/// Fails the first reads of the list, and counts them all.
struct ListFailingAtFirst : FakeKeychain {
    std::optional<Base::Bytes> read(const ItemName& name) override {
        // The name is compared first, so reads of other items don't count. With failures at 1, the
        // first read throws because 1 <= 1, and the second passes because 2 <= 1 is false.
        if (name == trustList && ++listReads <= failures) {
            throw refusal;
        }
        return FakeKeychain::read(name);
    }
    int failures = 0;
    int listReads = 0;
};

// The keyring gave the node's key and then failed to give the list, as one that is starting may. Having shown that it
// answers, it is asked for the list once more by itself, and only once: a list that fails again is left to the user's
// Read It Again, and so is one that is locked, since reading it would ask for the keyring's password.
TEST_F(HostStartUp, AListThatFailsToBeReadAfterTheKeyIsReadIsReadOnceMore) {
    struct Case {
        int failures;
        bool isLocked;
        int reads;
    };
    const std::string tablet = rig.approve("Tablet");
    // In turn: one failure, cured by the second read; a lasting failure, given up after the second
    // read; and a locked keyring, where the second read must not happen at all.
    for (const Case& test : {Case{1, false, 2}, Case{1000, false, 2}, Case{1, true, 1}}) {
        SCOPED_TRACE(testing::Message() << test.failures << " failures, locked: " << test.isLocked);
        ListFailingAtFirst keychain;
        keychain.items = rig.keychain.items;
        keychain.failures = test.failures;
        int prompts = 0;
        if (test.isLocked) {
            keychain.unlockPrompt = [&] { ++prompts; };
        }
        rig.start(keychain);
        // Much longer than the second read needs, so that any further attempt would show in the
        // count.
        executor.advance(1min);
        EXPECT_EQ(keychain.listReads, test.reads);
        // The list is there if one more read took place than failed: 2 > 1 holds, while 2 > 1000
        // and 1 > 1 don't.
        const bool isRead = test.reads > test.failures;
        EXPECT_EQ(model().approvedDevices->contains(tablet), isRead);
        EXPECT_EQ(model().unreadableTrustList->has_value(), !isRead);
        EXPECT_EQ(prompts, 0);
        // Leaves the keychain of this round before it goes out of scope.
        rig.start();
    }
}

TEST_F(HostStartUp, AFailedBindingIsShownToBothRolesAndTriedAgainUntilItWorks) {
    rig.bindFailure = "no sockets";
    EXPECT_EQ(*model().lastError, "Remote access: no sockets");
    EXPECT_EQ(model().statusLine(), (HostStatusLine{"Not accepting connections", "Cavuno tries again by itself.",
                                                    HostStatusLine::Tone::warning}));
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::attention);
    EXPECT_THROW(await(executor, model().nodeBinding()), std::runtime_error);
    model().allowsLANPairRequests = false;
    // Without a node there is no address to put into an invite, so asking for one gives nothing,
    // and nothing is advertised on the local network either.
    model().newPairingOffer();
    EXPECT_EQ(model().pairingInvite(), std::nullopt);
    EXPECT_THAT(rig.discovery.advertised(), IsEmpty());
    executor.advance(30s);
    // The first and the last occurrence are the same one, so the attempts made during these 30
    // seconds didn't fill the log with the same line.
    EXPECT_EQ(rig.fileLogText().find("quon node failed"), rig.fileLogText().rfind("quon node failed"));

    rig.bindFailure.reset();
    executor.advance(10s);
    EXPECT_EQ(await(executor, model().nodeBinding())->nodeID(), rig.node->nodeID());
    // Turning off pair requests doesn't hide the host. The advertisement appears with the binding,
    // as it would have at an ordinary start.
    EXPECT_THAT(rig.discovery.advertised(), SizeIs(1));
    EXPECT_EQ(model().statusLine().text, "Ready to connect");
    EXPECT_EQ(*model().lastError, std::nullopt);
}

// A retry that fails as the last one did has nothing new to say, and must not hide what has happened since.
TEST_F(HostStartUp, ABindingThatFailsAgainAlikeLeavesANewerErrorShown) {
    rig.bindFailure = "no sockets";
    EXPECT_EQ(*model().lastError, "Remote access: no sockets");
    rig.defaults.failure = "No space left on device";
    // Saving the answer fails because the settings refuse it, which puts an error newer than that
    // of the binding on show.
    model().answerWallpaperNotice(true);
    const std::string newer = "Couldn’t save your answer: No space left on device";
    EXPECT_EQ(*model().lastError, newer);
    executor.advance(30s);
    EXPECT_EQ(*model().lastError, newer);

    rig.bindFailure = "no addresses";
    executor.advance(10s);
    EXPECT_EQ(*model().lastError, "Remote access: no addresses") << "another reason is news";
    rig.bindFailure.reset();
    executor.advance(10s);
    // A binding that works takes back the error of the last attempt.
    EXPECT_EQ(*model().lastError, std::nullopt);
}

// The user dismissed the keyring's prompt at the start. Asking every ten seconds would be worse than useless.
TEST_F(HostStartUp, ALockedKeyringKeepsViewersOutUntilItIsUnlockedWithoutAskingAgain) {
    int prompts = 0;
    rig.keychain.failure = Platform::KeychainError(Platform::KeychainError::Kind::locked, "The keyring is locked.");
    rig.keychain.unlockPrompt = [&] { ++prompts; };
    EXPECT_EQ(*model().lastError, "Remote access: The keyring is locked.");
    EXPECT_EQ(model().statusLine().detail, "Unlock the keyring, and Cavuno goes on by itself.");
    // The start itself may ask. What counts is that the minute after it, full of further attempts,
    // doesn't ask again.
    prompts = 0;
    executor.advance(1min);
    EXPECT_EQ(*model().node, nullptr);
    EXPECT_EQ(prompts, 0);

    rig.keychain.failure.reset();
    rig.keychain.unlockPrompt = nullptr;
    // Shorter than the ten seconds that a failed binding waits in the tests above: a locked
    // keyring is looked at more often, which is possible because looking doesn't prompt.
    executor.advance(3s);
    EXPECT_NE(*model().node, nullptr);
    EXPECT_EQ(model().statusLine().text, "Ready to connect");
}

// Unlocking the keyring brings hosting back by itself, and the approved devices with it: the user is not to find
// every paired device turned away until Read It Again is pressed.
TEST_F(HostStartUp, UnlockingTheKeyringReadsTheApprovedDevicesAgainAndKeepsThosePairedMeanwhile) {
    const std::string tablet = rig.approve("Tablet");
    rig.keychain.failure = Platform::KeychainError(Platform::KeychainError::Kind::locked, "The keyring is locked.");
    rig.keychain.unlockPrompt = [] {};
    rig.start();
    EXPECT_THAT(*model().unreadableTrustList, Optional(HasSubstr("locked")));
    // Approved directly in the model, since no node is bound through which a phone could pair. The
    // ID has the 64 characters of a node ID.
    model().approvedDevices.change([](ApprovedDevices& devices) { devices.approve({std::string(64, 'c'), "Phone"}); });

    rig.keychain.failure.reset();
    rig.keychain.unlockPrompt = nullptr;
    executor.advance(10s);
    EXPECT_EQ(model().statusLine().text, "Ready to connect");
    EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
    // The tablet comes from the stored list and the phone from memory. The node must learn of
    // both, not just the model, or it would go on turning the tablet away.
    EXPECT_THAT(rig.node->approvedNodeIDs(), testing::UnorderedElementsAre(tablet, std::string(64, 'c')));
    EXPECT_THAT(rig.connect(tablet, Route::relay).enter(), Not(IsEmpty()));

    rig.start();
    EXPECT_THAT(rig.node->approvedNodeIDs(), testing::UnorderedElementsAre(tablet, std::string(64, 'c')));
}

// While the list cannot be read, a viewer that is not in memory may well be on it: advice to pair again would throw a
// valid pairing away. Both ways in are covered: turned away at once, and after a hello on the local network.
TEST_F(HostStartUp, AViewerTurnedAwayWhileTheListCannotBeReadIsToldSoAndNotToPairAgain) {
    rig.keychain.items[trustList] = Base::toBytes("damaged");
    ASSERT_THAT(*model().unreadableTrustList, Optional(Not(IsEmpty())));
    for (const Route route : {Route::relay, Route::local}) {
        ScriptedViewer& viewer = rig.connect({}, route);
        viewer.hello();
        // On the local network a viewer may follow its hello with a pair request, so it takes a
        // message of another sort to have it turned away there.
        viewer.send(Messages::Ping{});
        EXPECT_THAT(viewer.expect<Messages::Notice>().text,
                    StartsWith("The computer can’t read its list of approved devices now"));
        EXPECT_FALSE(viewer.isClosed()) << "it has a moment to read why";
        executor.advance(1s);
        EXPECT_TRUE(viewer.isClosed());
    }

    model().trustListRepair().startAnew({});
    settle();
    // With the list readable again, not being on it means not being paired, so the same hello now
    // ends without a notice.
    ScriptedViewer& stranger = rig.connect({}, Route::relay);
    stranger.hello();
    executor.advance(1s);
    EXPECT_TRUE(stranger.isClosed());
    EXPECT_THAT(stranger.take<Messages::Notice>(), IsEmpty()) << "a readable list says nothing to strangers";
}

// A viewer that breaks off its own pair request is no paired device to reassure, and for as long as its prompt stayed
// up the user could still allow a device that is leaving.
TEST_F(HostStartUp, AViewerThatStraysFromItsPairRequestWhileTheListCannotBeReadIsClosedAtOnce) {
    rig.keychain.items[trustList] = Base::toBytes("damaged");
    ScriptedViewer& viewer = rig.requestPairing("Laptop");
    ASSERT_TRUE(model().pairPrompt.get().has_value());
    viewer.send(Messages::Ping{});
    // No time is advanced here, unlike in the test above: this viewer gets no moment to read
    // anything.
    settle();
    EXPECT_TRUE(viewer.isClosed());
    EXPECT_FALSE(model().pairPrompt.get().has_value());
    EXPECT_THAT(viewer.take<Messages::Notice>(), IsEmpty());
    // Skipped when the prompt is gone, as it should be. Were it still up, this gives the user's
    // answer to it, and the last check then shows whether a viewer that has left could still be
    // approved.
    if (const std::optional<PairPrompt> prompt = *model().pairPrompt) {
        model().resolvePairPrompt(prompt->id, PairRequestGate::Outcome::allowed);
        settle();
    }
    EXPECT_FALSE(model().approvedDevices->contains(viewer.nodeID()));
}

// A bare X session, or a desktop that runs no keyring: the user is to learn what is missing, and how to get it.
TEST_F(HostStartUp, WithoutAKeyringTheHostSaysWhatIsMissingAndHowToGetIt) {
    // The keychain's own wording says little to a user. Both messages below replace it with what
    // is missing, and only the kind of the error decides that.
    rig.keychain.failure = Platform::KeychainError(Platform::KeychainError::Kind::unavailable, "no such service");
    const std::string missing = "This desktop runs no keyring (a Secret Service, such as gnome-keyring).";
    EXPECT_EQ(*model().lastError, "Remote access: " + missing);
    EXPECT_EQ(*model().unreadableTrustList, missing);
    EXPECT_TRUE(*model().trustListAwaitsKeyring);
    EXPECT_EQ(model().statusLine(),
              (HostStatusLine{"Not accepting connections",
                              "Install gnome-keyring, or turn on another Secret Service such as KeePassXC’s, and "
                              "Cavuno goes on by itself.",
                              HostStatusLine::Tone::warning}));

    rig.keychain.failure.reset();
    executor.advance(10s);
    EXPECT_EQ(model().statusLine().text, "Ready to connect");
    EXPECT_EQ(*model().unreadableTrustList, std::nullopt);
    EXPECT_FALSE(*model().trustListAwaitsKeyring);
}

TEST_F(HostStartUp, AKeyOfTheWrongLengthIsLeftAloneAndTheWayOutIsNamed) {
    const Platform::Keychain::ItemName key{"llc.hollbet.wimbra.host", "quonSecretKey"};
    // Sixteen bytes where 32 are needed. Replacing them would give the host another node ID and
    // cost it its pairings.
    rig.keychain.items[key] = Base::Bytes(16, 7);
    EXPECT_EQ(*model().lastError, "Remote access: The saved key is 16 bytes instead of 32.");
    EXPECT_THAT(model().statusLine().detail,
                Optional(StartsWith("Put the keyring back from a backup, or delete “Cavuno (quonSecretKey)”")));
    // The binding is tried again many times in this minute, and none of the attempts may write a
    // new key over the old item.
    executor.advance(1min);
    EXPECT_EQ(rig.keychain.items[key], Base::Bytes(16, 7));
}

// A typing error in the configuration costs the relay, and the host says so, but the local network is served.
TEST_F(HostStartUp, AMistypedRelayLeavesTheLocalNetworkServedAndSaysSo) {
    // The scheme is misspelled, so no relay is left, yet the host binds and advertises itself.
    // That is less than was configured but still usable, so the menu bar shows no alarm.
    const Platform::ApplicationConfiguration configuration{{{"GlissarkRelayURLs", "htps://relay.example"}}};
    rig.network = GlissarkNet::GlissarkNetwork::current(configuration);
    EXPECT_EQ(model().statusLine().text, "Ready on this network only");
    EXPECT_THAT(rig.discovery.advertised(), SizeIs(1));
    EXPECT_THAT(model().statusLine().detail,
                Optional(StartsWith("“htps://relay.example” isn’t a relay address, so only this network")));
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::idle);
    rig.pairByLink().expect<Messages::DisplayList>();

    // Two addresses separated by a space, the first of them mistyped. The second is enough for a
    // full "Ready to connect", and the detail names the one left out.
    const Platform::ApplicationConfiguration another{{{"GlissarkRelayURLs", "htps://a.example https://b.example"}}};
    rig.network = GlissarkNet::GlissarkNetwork::current(another);
    rig.start();
    EXPECT_EQ(model().statusLine().text, "Ready to connect");
    EXPECT_THAT(model().statusLine().detail,
                Optional(StartsWith("“htps://a.example” isn’t a relay address, so it is left out.")));
}

TEST_F(HostStartUp, TheAdvertisementFollowsTheSettingAndTellsWhetherTheNetworkIsAllowed) {
    Platform::TXTRecord record{{"id", model().deviceID.text()}, {"node", rig.node->id}, {"pair", "1"}};
    EXPECT_EQ(rig.discovery.advertised().at(0).txt, record);
    EXPECT_EQ(model().permissions().localNetwork, true);

    model().allowsLANPairRequests = false;
    // Switched off, the entry is missing altogether instead of reading "0". The rest of the record
    // stays, so the host can still be found.
    record.erase("pair");
    EXPECT_EQ(rig.discovery.advertised().at(0).txt, record);

    rig.discovery.setFailure(Platform::DiscoveryFailure{Platform::DiscoveryFailure::Kind::unavailable, "no daemon"});
    settle();
    EXPECT_EQ(model().permissions().localNetwork, false);

    model().shutDown();
    EXPECT_THAT(rig.discovery.advertised(), IsEmpty());
}

TEST_F(HostStartUp, InvitesDoNotWaitForASlowRelayAndGetItOnceItIsThere) {
    rig.network = GlissarkNet::GlissarkNetwork::ownRelays({"https://relay.example"});
    EXPECT_EQ(*model().ticket, std::nullopt);
    // A ticket that names no relay is made once the relay has taken too long. Without this limit,
    // a relay that is down would block pairing on the local network too.
    executor.advance(5s);
    const std::string localTicket = model().ticket->value();
    EXPECT_FALSE(*model().ticketIsOnline);

    rig.node->setHomeRelays({"https://relay.example"});
    settle();
    EXPECT_TRUE(*model().ticketIsOnline);
    // The relay becomes part of the ticket, so one handed out before doesn't have it and a new one
    // must take its place.
    EXPECT_NE(*model().ticket, localTicket);

    rig.node->setHomeRelays({});
    settle();
    EXPECT_THAT(rig.fileLogText(), AllOf(HasSubstr(" relay: https://relay.example\n"), HasSubstr(" relay: none\n")));
}

TEST_F(HostStartUp, WithoutARelayTheCodeIsSaidToWorkOnlyOnThisNetwork) {
    // No relay is configured here, so there is none to wait for: the ticket is ready without
    // advancing the clock by the five seconds of the test above.
    settle();
    ASSERT_NE(*model().ticket, std::nullopt);
    EXPECT_FALSE(*model().ticketIsOnline);
    EXPECT_THAT(rig.fileLogText(), Not(HasSubstr("pairing ticket online")));
}

TEST_F(HostStartUp, WhatACrashedRunLeftChangedIsPutBack) {
    // Sharing lets the viewer change two things on the host: the keyboard layout, and the sound
    // route, which mutes the speakers. The fixture's host is not shut down before the next one
    // starts, so it hasn't put them back.
    ScriptedViewer& viewer = rig.share();
    viewer.send(Messages::KeyboardLayout{FakeInputSources::german});
    viewer.send(Messages::AudioRoute{AudioRoute::iPad});

    // Stands for the next process after the crash. It gets just what outlives one: the state of
    // the machine and the two saved notes of what to restore.
    FakeHost next;
    next.rig.inputSources = rig.inputSources;
    next.rig.soundOutputs.muted = rig.soundOutputs.muted;
    for (const char* key : {"keyboardLayoutRestore", "outputMuteLedger"}) {
        next.rig.defaults.set(key, rig.defaults.value(key).value());
    }
    next.rig.start();
    EXPECT_EQ(next.rig.inputSources.selected, FakeInputSources::us);
    EXPECT_FALSE(next.rig.soundOutputs.muted["speakers"]);
}

TEST_F(HostPermissionFlow, TheSystemPromptsOnceAndAfterThatTheSettingsOpen) {
    rig.setPermissions(false, false);
    // The user declines both prompts, so the permissions are still missing at the next start.
    rig.permissions.promptAnswer = false;
    model().requestPermission(HostPermission::screenRecording);
    model().requestPermission(HostPermission::accessibility);
    EXPECT_THAT(rig.openedSettings, IsEmpty());

    rig.start();
    for (const HostPermission permission : allHostPermissions) {
        model().requestPermission(permission);
    }
    // Still the two requests from before the restart: that a prompt was shown is remembered across
    // runs, and later clicks open the settings instead.
    EXPECT_EQ(rig.permissions.requests, 2);
    EXPECT_THAT(rig.openedSettings, testing::ElementsAreArray(allHostPermissions));

    model().refreshPermissions(true);
    EXPECT_TRUE(model().permissionRecovery->suggestsReAdding(HostPermission::accessibility, false));
}

TEST_F(HostPermissionFlow, WithoutASystemPromptTheFirstClickAlreadyExplains) {
    rig.setPermissions(false, true);
    // No answer to a prompt is arranged here, so no prompt appears, and the very first click must
    // lead to the settings or it would seem to do nothing.
    model().requestPermission(HostPermission::screenRecording);
    EXPECT_THAT(rig.openedSettings, ElementsAre(HostPermission::screenRecording));
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::attention);
}

TEST_F(HostPermissionFlow, AViewerIsToldWhatIsMissingAndGetsItsPictureAfterTheGrant) {
    rig.setPermissions(false, false);
    ScriptedViewer& viewer = rig.admit();
    EXPECT_THAT(viewer.expect<Messages::Notice>().text, testing::MatchesRegex(".*be seen\\.\n.*be controlled\\."));

    // Without the permission a selection opens no capture, and asking twice doesn't bring the
    // notice a second time.
    viewer.send(Messages::SelectDisplay{1});
    viewer.send(Messages::SelectDisplay{1});
    EXPECT_EQ(rig.screen.openCount, 0);
    EXPECT_THAT(viewer.take<Messages::Notice>(), IsEmpty());

    rig.permissions.granted.insert(Platform::Permissions::Kind::screenRecording);
    // Nobody tells the host of the grant; it notices by looking again within two seconds. The
    // viewer then gets a shorter notice and a new list of displays to choose from.
    executor.advance(2s);
    EXPECT_THAT(viewer.expect<Messages::Notice>().text, Not(HasSubstr("be seen")));
    EXPECT_THAT(viewer.take<Messages::DisplayList>(), SizeIs(1));
    viewer.watch(1);
    viewer.send(Messages::Key{4, true});
    EXPECT_THAT(rig.input.commands, IsEmpty());

    rig.permissions.granted.insert(Platform::Permissions::Kind::inputControl);
    executor.advance(2001ms);
    viewer.send(Messages::Key{4, true});
    EXPECT_THAT(rig.input.heldKeys, ElementsAre(4));
    // An empty text takes the notice off the viewer's screen, as nothing is missing any more.
    EXPECT_EQ(viewer.expect<Messages::Notice>().text, "");
}

TEST_F(HostPermissionFlow, TheApplicationQuitsOnlyIfItCanComeBack) {
    rig.relaunchFailure = "no such file";
    model().relaunch();
    EXPECT_EQ(*model().lastError, "Couldn’t reopen: no such file");
    EXPECT_FALSE(rig.wasAskedToQuit);
    // Read from the store and not from the model: an attempt that failed must not make the next
    // ordinary start believe that it was a relaunch.
    EXPECT_FALSE(PermissionRecovery::load(rig.defaults).relaunchedToApply);

    rig.relaunchFailure.reset();
    model().relaunch();
    EXPECT_TRUE(rig.wasAskedToQuit);
    EXPECT_TRUE(rig.start().permissionRecovery->relaunchedToApply);
}

} // namespace
} // namespace Cavuno

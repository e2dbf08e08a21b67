/*
 * Follows what the viewer keeps of its paired computers, the list in the keychain and the
 * wallpapers in the cache folder, through connections, failures and restarts. A scripted host
 * talks to the model, and the tests compare what the model holds, `paired()`, with what was
 * stored, `rig.storedPaired()`. After `rig.quit()` the next use of the model reads the storage
 * afresh, so faults are set up between the two. Changes by the user are followed by `runUntilIdle`
 * where the test looks at their saving.
 */
#include "ViewerTest.h"

#include <sys/xattr.h>

#include <fstream>

namespace Cavuno {
namespace {

using PairedList = ViewerTest;

// Where the list is stored, for tests that damage or compare its bytes directly.
const Platform::Keychain::ItemName listItem{"llc.hollbet.wimbra.client", "pairedHosts"};
const Platform::KeychainError lockedError(Platform::KeychainError::Kind::locked, "The keyring is locked.");

TEST_F(PairedList, KeepsWhatTheHostAndTheUserSayAcrossARestart) {
    stream();
    model().rename(host.id, " Studio\n");
    // Blanks around a name are cut before it is judged: this one leaves no alias, and the next is
    // kept as "Upstairs".
    EXPECT_FALSE(paired().at(0).alias);
    model().rename(host.id, "  Upstairs ");
    model().setRemoteAccess(false, host.id);
    // An id that is not in the list changes nothing and adds no record.
    model().rename(Base::UUID::random(), "Nobody");
    rig.quit();

    PairedHost expected = host.record();
    expected.remoteAccess = false;
    expected.modelIdentifier = "PC";
    expected.modelName = "Linux PC";
    expected.osVersion = "12.0";
    expected.os = HostOS::windows;
    expected.displays = {{CachedDisplay::from(host.displays[0])}};
    expected.lastConnected = executor.date();
    expected.alias = "Upstairs";
    EXPECT_EQ(paired(), std::vector{expected});
}

TEST_F(PairedList, WhatAHostSaysBeforeItConfirmsThePairingIsKept) {
    model().pair(host.invite());
    // The host describes itself and its displays before `sendPaired`, when there is no record to
    // put this in yet, so it has to be held until the record is made.
    host.stream();
    host.sendPaired();
    const PairedHost stored = rig.storedPaired().at(0);
    EXPECT_EQ(stored.mainDisplay(), CachedDisplay::from(host.displays[0]));
    EXPECT_EQ(stored.modelName, "Linux PC");
}

TEST_F(PairedList, AHostCannotBloatItWithItsDisplays) {
    stream();
    const std::vector<PairedHost> before = rig.storedPaired();
    // Neither a great number of displays nor, below, a single one with a name of 60,000 characters
    // changes the stored record.
    host.send(Messages::DisplayList{std::vector<DisplayInfo>(1000)});
    EXPECT_EQ(rig.storedPaired(), before);
    host.send(Messages::DisplayList{{{1, std::string(60'000, 'x')}}});
    EXPECT_EQ(rig.storedPaired(), before);
}

TEST_F(PairedList, TheUserIsToldOfAChangeThatWasNotSaved) {
    const PairedHost other = rig.makeHost("Other").record();
    rig.storePaired({other});
    model().pair(host.invite());
    rig.keychain.writeFailure = lockedError;
    host.answer();
    host.greet();
    host.sendPaired();
    EXPECT_TRUE(model().saveError->value().ends_with("The keyring is locked."));

    model().saveError.set(std::nullopt);
    // The connection's own update cannot be saved either, but that is no change of the user's, so
    // the dismissed error stays away. Unpairing brings it back.
    host.admit();
    EXPECT_FALSE(*model().saveError);
    model().unpair(other.id);
    executor.runUntilIdle();
    EXPECT_TRUE(*model().saveError);
    EXPECT_EQ(rig.storedPaired(), std::vector{other});

    rig.keychain.writeFailure.reset();
    // A save writes the whole list, so this one also makes up for the earlier failures: the new
    // host is stored, the unpaired one is gone, and the error clears.
    model().rename(host.id, "Saved at last");
    executor.runUntilIdle();
    EXPECT_FALSE(*model().saveError);
    EXPECT_EQ(rig.storedPaired().at(0).id, host.id);
}

// What the host says of itself, and the time of the connection, come at every connection: no change of the user's,
// which must not ask for the keyring's password in the middle of a session. The user's own changes may ask.
TEST_F(PairedList, OnlyTheUsersOwnChangesAskToUnlockTheKeyring) {
    stream();
    const std::vector<PairedHost> before = rig.storedPaired();
    int prompts = 0;
    rig.keychain.unlockPrompt = [&] { ++prompts; };
    host.displays[0].name = "Display 2";
    host.info.modelName = "Another PC";
    host.admit();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(rig.storedPaired(), before);

    model().rename(host.id, "Upstairs");
    executor.runUntilIdle();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(rig.storedPaired().at(0).alias, "Upstairs");
    // The host's news was held in memory when it could not be stored without asking, and goes
    // along with the user's change.
    EXPECT_EQ(rig.storedPaired().at(0).modelName, "Another PC");
}

TEST_F(PairedList, AListThatCouldNotBeReadIsNeverOverwritten) {
    // Two ways to fail: the keychain gives nothing out, or it gives out text that a stray brace
    // after its end makes unreadable.
    const std::function<void()> faults[] = {
        [&] { rig.keychain.failure = lockedError; },
        [&] { rig.keychain.items[listItem].push_back('}'); },
    };
    for (const auto& fault : faults) {
        rig.quit();
        rig.storePaired({rig.makeHost("Precious").record()});
        fault();
        const Base::Bytes stored = rig.keychain.items.at(listItem);
        // The first use of the model since `quit`, so the list is read here, while the fault
        // lasts.
        EXPECT_TRUE(paired().empty());
        EXPECT_TRUE(model().saveError->value().starts_with("Your paired computers couldn’t be read"));
        // From here the keychain would take a write, so unchanged bytes below show that the list
        // itself held back.
        rig.keychain.failure.reset();

        model().pair(host.invite());
        host.answer();
        host.greet();
        host.sendPaired();
        EXPECT_TRUE(*model().saveError);
        EXPECT_EQ(rig.keychain.items.at(listItem), stored);
    }
}

TEST_F(PairedList, AListThatCouldNotBeReadIsStartedAnewOnlyAtTheUsersWordAndKeptAside) {
    const PairedHost precious = rig.makeHost("Precious").record();
    // Leaves the model with a list it could not read, the fault lifted, and a new computer paired
    // that is held in memory alone.
    const auto pairedMeanwhile = [&](const std::function<void()>& fault) {
        rig.quit();
        rig.storePaired({precious});
        fault();
        EXPECT_TRUE(model().pairedHosts().hosts->empty());
        rig.keychain.failure.reset();
        model().pair(host.invite());
        host.answer();
        host.greet();
        host.sendPaired();
    };
    // The contents of the items set aside, which share the list's service and have an account name
    // starting with this prefix.
    const auto aside = [&] {
        std::vector<Base::Bytes> kept;
        for (const auto& [name, bytes] : rig.keychain.items) {
            if (name.service == listItem.service && name.account.starts_with("pairedHosts.unreadable-")) {
                kept.push_back(bytes);
            }
        }
        return kept;
    };

    // Damaged: kept aside, and the list starts anew with the computer paired since.
    pairedMeanwhile([&] { rig.keychain.items[listItem].push_back('}'); });
    const Base::Bytes damaged = rig.keychain.items.at(listItem);
    // If the old bytes cannot be set aside, the list must not be replaced: the caller hears why,
    // and the stored item stays as it was.
    rig.keychain.failure = lockedError;
    std::optional<std::string> failure;
    model().startPairedHostsAnew([&](const std::string& why) { failure = why; });
    executor.runUntilIdle();
    EXPECT_TRUE(failure);
    EXPECT_EQ(rig.keychain.items.at(listItem), damaged);
    EXPECT_TRUE(aside().empty());
    rig.keychain.failure.reset();
    model().startPairedHostsAnew({});
    executor.runUntilIdle();
    EXPECT_FALSE(*model().saveError);
    EXPECT_EQ(aside(), std::vector<Base::Bytes>{damaged});
    // The restart shows that the new list was truly stored. "Precious" is now only in the bytes
    // set aside.
    rig.quit();
    EXPECT_EQ(paired().size(), 1);
    EXPECT_EQ(paired().at(0).id, host.id);
    EXPECT_FALSE(*model().saveError);

    // Locked at the start and open since: nothing is set aside, and both computers are kept.
    pairedMeanwhile([&] { rig.keychain.failure = lockedError; });
    model().startPairedHostsAnew({});
    executor.runUntilIdle();
    // Still only the item from the first half: the list can be read by now, so its record is
    // joined with the one paired meanwhile.
    EXPECT_EQ(aside(), std::vector<Base::Bytes>{damaged});
    EXPECT_EQ(rig.storedPaired().size(), 2);
    EXPECT_EQ(paired().size(), 2);
}

// The list is stored anew on the keyring's thread, and a computer that the user unpairs meanwhile is not brought back
// by what was stored.
TEST_F(PairedList, AComputerUnpairedWhileTheListIsStoredAnewStaysUnpaired) {
    rig.quit();
    rig.storePaired({rig.makeHost("Precious").record()});
    rig.keychain.items[listItem].push_back('}');
    EXPECT_TRUE(paired().empty());
    model().pair(host.invite());
    host.answer();
    host.greet();
    host.sendPaired();
    ASSERT_EQ(paired().size(), 1);

    model().startPairedHostsAnew({});
    // Comes before the executor runs, and so before the storing has finished.
    model().unpair(host.id);
    executor.runUntilIdle();
    EXPECT_TRUE(paired().empty());
    EXPECT_TRUE(rig.storedPaired().empty());
    EXPECT_FALSE(*model().saveError);
}

// Adds pictures to send and the place where the host's cached one belongs. Tests tell pictures
// apart by their width.
struct Wallpapers : ViewerTest {
    Messages::Wallpaper wallpaper(std::uint32_t revision, int width) {
        const Platform::Bitmap picture{{width, 8}, std::vector(static_cast<std::size_t>(width) * 8, 0xFF336699)};
        // Display 1 and format 0, the values that the tests below spoil one at a time.
        return {1, revision, 0, *rig.imageCodec.encodeJPEG(picture, 0.5)};
    }

    /// Zero without a thumbnail.
    int thumbnailWidth() {
        const auto& thumbnails = *model().pairedHosts().thumbnails;
        return thumbnails.contains(host.id) ? thumbnails.at(host.id).size.width : 0;
    }

    const Base::Path folder = rig.home.folders().caches / "llc.hollbet.wimbra.host" / "Wallpapers" / host.id.text();
    const Base::Path file = folder / "1.jpg";
};

TEST_F(Wallpapers, AreCachedByRevisionAndRemovedOnUnpairing) {
    stream();
    host.send(wallpaper(7, 16));
    EXPECT_EQ(thumbnailWidth(), 16);
    EXPECT_EQ(Base::readFile(file), wallpaper(7, 16).data);
    std::uint32_t revision = 0;
    // The revision is kept beside the picture, in an extended attribute of the file. `getxattr`
    // returns the length of the value, four bytes here.
    EXPECT_EQ(getxattr(file.c_str(), "user.llc.hollbet.wimbra.revision", &revision, 4), 4);
    EXPECT_EQ(revision, 7U);

    // A different picture under a known revision is ignored, as the revision alone decides whether
    // the file is renewed. Revision 8 then replaces it.
    host.send(wallpaper(7, 24));
    EXPECT_EQ(Base::readFile(file), wallpaper(7, 16).data);
    host.send(wallpaper(8, 24));
    EXPECT_EQ(thumbnailWidth(), 24);

    rig.quit();
    // No host has connected since the restart, so this thumbnail comes from the cached file.
    EXPECT_EQ(thumbnailWidth(), 24);

    model().connect(paired().at(0));
    host.stream();
    model().unpair(host.id);
    // The session may still deliver a wallpaper after the unpairing, and this must not bring the
    // folder back.
    host.send(wallpaper(9, 16));
    EXPECT_EQ(thumbnailWidth(), 0);
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(rig.storedPaired().empty());
}

TEST_F(Wallpapers, ADamagedFileIsWrittenAgainWhenTheHostSendsItsRevision) {
    stream();
    host.send(wallpaper(7, 16));
    for (const std::string damage : {"cut short", "garbage"}) {
        Base::Bytes content = *Base::readFile(file);
        if (damage == "cut short") {
            content.resize(content.size() / 2);
        } else {
            std::ranges::fill(content, 0x5A);
        }
        // Truncating writes into the same file, so its attribute still says revision 7. The
        // revision alone would pass the damaged file as current; its content has to be looked at
        // too.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), std::ssize(content));
        host.send(wallpaper(7, 16));
        EXPECT_EQ(Base::readFile(file), wallpaper(7, 16).data) << damage;
        EXPECT_EQ(thumbnailWidth(), 16) << damage;
    }
}

TEST_F(Wallpapers, GoWhenTheHostStopsSharingThem) {
    stream();
    host.send(wallpaper(1, 16));
    // The host tells of this only in its next greeting, and the picture already cached must go as
    // well, from memory and from disk.
    host.info.sharesWallpaper = false;
    host.admit();
    EXPECT_EQ(thumbnailWidth(), 0);
    EXPECT_FALSE(exists(folder));
}

TEST_F(Wallpapers, OnlyASmallJPEGForAListedDisplayIsTaken) {
    stream();
    // Each breaks one condition: a display that the host has not listed, another format, a broken
    // JPEG start marker (its second byte must be 0xD8), and a length of 40,961 bytes, one more
    // than 40 × 1024. The padding goes at the end, so that the last still starts as a JPEG.
    const std::function<void(Messages::Wallpaper&)> spoilers[] = {
        [](auto& message) { message.displayID = 2; },
        [](auto& message) { message.format = 1; },
        [](auto& message) { message.data[1] = 0; },
        [](auto& message) { message.data.resize(40'961); },
    };
    for (const auto& spoil : spoilers) {
        Messages::Wallpaper message = wallpaper(1, 16);
        spoil(message);
        host.send(message);
        EXPECT_FALSE(exists(folder));
    }
    // Few bytes can hold a very large picture. This one passes the checks on the message and is
    // cached, but no thumbnail is made of it.
    host.send(wallpaper(1, 4000));
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(thumbnailWidth(), 0);
}

TEST_F(Wallpapers, AFailedWriteIsLoggedAndTheSessionGoesOn) {
    stream();
    // With a plain file at its path the folder cannot be created, so the write fails.
    Testing::writeText(folder, "a file where the folder belongs");
    host.send(wallpaper(1, 16));
    EXPECT_TRUE(log.contains("Saving a wallpaper failed: "));
    EXPECT_TRUE(is<Streaming>());
}

} // namespace
} // namespace Cavuno

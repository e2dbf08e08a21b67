/*
 * Checks how secret keys and other items are kept in a keychain, and how a key is kept in a file.
 * loadOrCreate returns the stored key or creates one, and every caller must end up with the key
 * that was stored, even when several create it at once. The keychain tests use a fake whose writes
 * can be made to fail; the file tests use real files and threads. Failures are compared by their
 * StoreError kind, through failureOf.
 */
#include "GlissarkNet/SecretKeyStore.h"
#include "support/FakeKeychain.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>

namespace GlissarkNet {
namespace {

using Base::Bytes;
using Platform::KeychainError;
using Kind = SecretKeyStore::StoreError::Kind;

// Gives no value if the operation succeeds. Exceptions other than StoreError pass through and fail
// the test.
std::optional<Kind> failureOf(const std::function<void()>& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const SecretKeyStore::StoreError& error) {
        return error.kind;
    }
}

TEST(SecretKeyStore, AnItemIsCreatedReplacedAndRemovedAndTheProbeLeavesNothing) {
    Testing::FakeKeychain keychain;
    SecretKeyStore store(keychain);
    SecretKeyStore::Item item(store, "service", "list");
    EXPECT_EQ(item.read(), std::nullopt);
    for (const Bytes& bytes : {Bytes{1}, Bytes{2, 3}}) {
        item.write(bytes);
        EXPECT_EQ(item.read(), bytes);
    }
    item.remove();
    // Removing an item that is already gone is no error.
    item.remove();
    EXPECT_TRUE(keychain.items.empty());
}

// A full disk, or a keyring whose prompt was dismissed: a start that finds its key needs to write nothing, a write
// fails and stores nothing, and once the cause has gone the next write goes through without a restart.
TEST(SecretKeyStore, AKeychainThatCannotBeWrittenToStillGivesTheKeyAndIsTriedAgainLater) {
    for (const auto& [cause, expected] : {std::pair{KeychainError::Kind::unavailable, Kind::missingEntitlement},
                                          {KeychainError::Kind::unreachable, Kind::noMessageBus},
                                          {KeychainError::Kind::locked, Kind::keychain},
                                          {KeychainError::Kind::failed, Kind::keychain}}) {
        Testing::FakeKeychain keychain;
        // Created while the keychain still works, by a store that is gone by the next line. The
        // store below therefore stands for a new start that has to find the key.
        const Bytes key = SecretKeyStore(keychain).loadOrCreate("service", "key");
        const auto storedBefore = keychain.items;
        keychain.writeFailure.emplace(cause, "no");

        SecretKeyStore store(keychain);
        EXPECT_EQ(store.loadOrCreate("service", "key"), key);
        SecretKeyStore::Item item(store, "service", "list");
        EXPECT_EQ(failureOf([&] { item.write(Bytes{1}); }), expected);
        // This key doesn't exist yet, so it would have to be written, and the call fails like the
        // item's write. A key that couldn't be stored must not be handed out, as the next start
        // would get a different one.
        EXPECT_EQ(failureOf([&] { (void)store.loadOrCreate("service", "another key"); }), expected);
        EXPECT_EQ(keychain.items, storedBefore);

        keychain.writeFailure.reset();
        // The same store and item are used again, so an earlier failure must not be remembered.
        item.write(Bytes{1});
        EXPECT_EQ(item.read(), Bytes{1});
    }
}

TEST(SecretKeyStore, TheLoserOfARaceTakesTheWinnersKey) {
    struct Contested : Testing::FakeKeychain {
        // Puts a rival's key in place just before the store adds its own, after the store has
        // already looked and found none. Other accounts are left alone, so that only the key is
        // contested.
        bool add(const ItemName& name, Base::ByteView secret) override {
            if (name.account == "key") {
                items[name] = Bytes(32, 9);
            }
            return FakeKeychain::add(name, secret);
        }
    } keychain;
    // Round brackets matter: 32 bytes of value 9, where braces would make the two bytes 32 and 9.
    EXPECT_EQ(SecretKeyStore(keychain).loadOrCreate("service", "key"), Bytes(32, 9));
}

TEST(KeyFile, RacingCreatorsAllGetTheOneKeyThatIsStored) {
    for (int round = 0; round < 5; ++round) {
        const Testing::TemporaryFolder folder;
        // The folder "new" doesn't exist yet, so the creators also race to make it.
        const Base::Path path = folder / "new" / "key";
        std::latch ready(4);
        std::vector<std::future<Bytes>> creators;
        for (int index = 0; index < 4; ++index) {
            // The async policy is required: a deferred task would run only inside get(), and the
            // latch would wait forever for the other three.
            creators.push_back(std::async(std::launch::async, [&] {
                ready.arrive_and_wait();
                return SecretKeyStore::loadOrCreate(path);
            }));
        }
        std::vector<Bytes> keys;
        for (auto& creator : creators) {
            keys.push_back(creator.get());
        }
        // All four must hold what is in the file, not merely agree with one another.
        EXPECT_EQ(keys, std::vector(4, Base::readFile(path).value()));
        EXPECT_EQ(std::filesystem::file_size(path), 32);
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms{0600});
        // The key is the only entry, so no temporary file is left behind by the losers.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
    }
}

TEST(KeyFile, AFileOfTheWrongLengthIsLeftAlone) {
    const Testing::TemporaryFolder folder;
    Testing::writeText(folder / "key", std::string(31, 'k'));
    // 31 bytes are one short of a key. Replacing the file would destroy whatever it holds, so the
    // call reports the length and writes nothing.
    EXPECT_EQ(failureOf([&] { (void)SecretKeyStore::loadOrCreate(folder / "key"); }), Kind::badKeyLength);
    EXPECT_EQ(Testing::readText(folder / "key"), std::string(31, 'k'));
}

} // namespace
} // namespace GlissarkNet

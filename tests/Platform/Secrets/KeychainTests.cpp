#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/LateKeyring.h"
#include "support/TestDisplay.h"
#include "support/TestKeyring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <vector>

namespace Platform {
namespace {

using Base::Bytes;
using Kind = KeychainError::Kind;

const Keychain::ItemName key{"llc.hollbet.test", "key"};

std::optional<Kind> failureOf(const std::function<void()>& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const KeychainError& error) {
        return error.kind;
    }
}

struct SecretService : testing::Test {
    SecretService() { bus.useInThisProcess(); }

    Testing::TestBus bus;
    SecretServiceKeychain keychain;
};

TEST_F(SecretService, KeepsAnyBytesUnderTheirOwnNameAcrossALogin) {
    Testing::TestKeyring keyring(bus);
    const Bytes binary{0, 0xFF, '\n', 0x80, 0};
    EXPECT_EQ(keychain.read(key), std::nullopt);
    EXPECT_FALSE(keychain.update(key, binary));
    keychain.remove(key);

    EXPECT_TRUE(keychain.add(key, binary));
    EXPECT_FALSE(keychain.add(key, Bytes{1}));
    EXPECT_TRUE(keychain.add({key.service, "empty"}, {}));
    keyring.restart();
    EXPECT_EQ(keychain.read(key), binary);
    EXPECT_EQ(keychain.read({key.service, "empty"}), Bytes{});
    EXPECT_EQ(keychain.read({"another service", key.account}), std::nullopt);

    const Bytes large(100'000, 7);
    EXPECT_TRUE(keychain.update(key, large));
    EXPECT_EQ(keychain.read(key), large);
    keychain.remove(key);
    EXPECT_EQ(keychain.read(key), std::nullopt);
}

TEST_F(SecretService, ALockedKeyringIsNeverMistakenForAnEmptyOne) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    EXPECT_FALSE(keychain.isLocked(key));
    keyring.lock();

    EXPECT_TRUE(keychain.isLocked(key));
    EXPECT_EQ(failureOf([&] { (void)keychain.read(key); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { (void)keychain.add(key, Bytes{2}); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { (void)keychain.update(key, Bytes{2}); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { keychain.remove(key); }), Kind::locked);

    keyring.restart();
    EXPECT_EQ(keychain.read(key), Bytes{1});
}

// The user may be there to answer for any call but the check of the lock itself. This keyring has no way to ask, as if
// the user dismissed the prompt: that must store nothing.
TEST_F(SecretService, EveryCallButTheCheckOfTheLockAsksToUnlock) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    keyring.lock();
    Testing::Process monitor({{"dbus-monitor", "type=method_call"}, bus.environment()});
    monitor.waitForOutput("NameLost");

    EXPECT_TRUE(keychain.isLocked(key));
    bus.call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetId");
    monitor.waitForOutput("member=GetId");
    EXPECT_EQ(monitor.output().find("member=Unlock"), std::string::npos);

    EXPECT_EQ(failureOf([&] { (void)keychain.update(key, Bytes{2}); }), Kind::locked);
    monitor.waitForOutput("member=Unlock");
    keyring.restart();
    EXPECT_EQ(keychain.read(key), Bytes{1});
}

// The desktop's own prompter, on a screen of the test's: the user types the password, and the write goes through.
TEST_F(SecretService, AWriteWaitsForTheUserToUnlockTheKeyringAndThenGoesThrough) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    keyring.lock();
    Testing::TestDisplay display;
    display.startWindowManager();
    Testing::Environment environment = bus.environment();
    environment["DISPLAY"] = display.name();
    const Testing::Process prompter({{"/usr/libexec/gcr-prompter"}, environment});
    bus.waitFor("org.gnome.keyring.SystemPrompter");

    auto written = std::async(std::launch::async, [&] { return keychain.update(key, Bytes{2}); });
    // The prompt takes the keyboard as it opens.
    Testing::Process({{"xdotool", "search", "--sync", "--onlyvisible", "--name", "Unlock"}, environment}).wait(20s);
    Testing::run({{"xdotool", "type", "--delay", "20", "password"}, environment});
    Testing::run({{"xdotool", "key", "Return"}, environment});
    ASSERT_EQ(written.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(written.get());
    EXPECT_FALSE(keychain.isLocked(key));
    EXPECT_EQ(keychain.read(key), Bytes{2});
}

TEST_F(SecretService, OnlyOneOfSeveralRacingAddersWins) {
    const Testing::TestKeyring keyring(bus);
    ASSERT_EQ(keychain.read(key), std::nullopt);
    std::vector<std::future<bool>> adders;
    for (std::uint8_t index = 0; index < 4; ++index) {
        adders.push_back(
            std::async(std::launch::async, [index] { return SecretServiceKeychain().add(key, Bytes{index}); }));
    }
    Bytes winners;
    for (std::uint8_t index = 0; index < adders.size(); ++index) {
        if (adders[index].get()) {
            winners.push_back(index);
        }
    }
    EXPECT_EQ(keychain.read(key), winners);
}

// As at login, when the program and the keyring start together: the keyring names its collection, and may even show it,
// a moment before it serves it.
TEST_F(SecretService, AKeyringThatServesItsCollectionAMomentAfterNamingItIsWaitedFor) {
    const Testing::LateKeyring keyring(bus, "GetAll", 500ms);
    EXPECT_EQ(keychain.read(key), std::nullopt);
}

TEST_F(SecretService, AKeyringThatTakesItemsInItsCollectionAMomentAfterShowingItIsWaitedFor) {
    const Testing::LateKeyring keyring(bus, "CreateItem", 500ms);
    EXPECT_TRUE(keychain.add(key, Bytes{1}));
}

TEST_F(SecretService, AKeyringWhoseCollectionNeverAppearsFailsSoonWithItsOwnError) {
    const Testing::LateKeyring keyring(bus, "GetAll", 1h);
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)keychain.read(key);
        ADD_FAILURE() << "the read went through";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind, Kind::failed);
        EXPECT_THAT(error.what(), testing::HasSubstr("/org/freedesktop/secrets/collection/login"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(SecretService, ADesktopWithoutAKeyringSaysSo) {
    EXPECT_EQ(failureOf([&] { (void)keychain.read(key); }), Kind::unavailable);
}

} // namespace
} // namespace Platform

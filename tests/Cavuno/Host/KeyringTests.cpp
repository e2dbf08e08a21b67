#include "HostTest.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/LateKeyring.h"

namespace Cavuno {
namespace {

// A keyring that names its default collection and never serves it has every call look again for a while, as for one
// that is starting. Binding tries the keychain over and over meanwhile, and the windows must not wait each time.
TEST(HostOnTheKeyring, BindingThatWaitsForTheKeyringLeavesTheMainThreadFree) {
    const CapturedLog log;
    const TestBus bus;
    bus.useInThisProcess();
    const LateKeyring keyring(bus, "GetAll", 1h);
    Platform::SecretServiceKeychain keychain;
    Base::EventLoop loop;
    HostRig rig(loop);
    // Stops before the rig goes, since a call that it still runs uses the rig's store.
    Base::EventThread keyringThread("test.keyring");
    rig.keyringThread = &keyringThread;
    rig.start(keychain);

    int ticks = 0;
    const Base::TaskHandle ticking = Base::spawn(loop, [&]() -> Base::Task<> {
        for (;;) {
            co_await Base::sleepFor(20ms);
            ++ticks;
        }
    });
    ASSERT_TRUE(loop.runUntil([&] { return rig.model().lastError->has_value(); }, 30s));
    EXPECT_THAT(*rig.model().lastError, Optional(HasSubstr("/org/freedesktop/secrets/collection/login")));
    // The key is read, and then the lock looked at, each waiting about 2 s: some 200 ticks.
    EXPECT_GE(ticks, 10) << "the main thread waited with the keychain";
}

// As over SSH: what is missing is the bus, and a keyring installed would change nothing.
TEST(HostOnTheKeyring, ASessionWithoutAMessageBusSaysSoRatherThanThatItHasNoKeyring) {
    const CapturedLog log;
    const TemporaryFolder folder;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "bus").string()).c_str(), 1);
    Platform::SecretServiceKeychain keychain;
    ManualExecutor executor;
    HostRig rig(executor);
    rig.start(keychain);

    const std::string missing = "This session has no message bus (D-Bus) through which to reach a keyring.";
    EXPECT_EQ(*rig.model().lastError, "Remote access: " + missing);
    EXPECT_EQ(
        rig.model().statusLine().detail,
        std::string("Open Cavuno in the computer’s desktop session, which has a message bus, rather than over SSH."));
    EXPECT_EQ(*rig.model().unreadableTrustList, missing);
    EXPECT_TRUE(*rig.model().trustListAwaitsKeyring);
}

} // namespace
} // namespace Cavuno

// Real nodes together with the desktop's real services.
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/LANHint.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Platform/Linux/Network/AvahiServiceDiscovery.h"
#include "Platform/Linux/Network/SystemNetworkInterfaces.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "WimbraKit/Pairing/ApprovedDevices.h"
#include "support/Await.h"
#include "support/Process.h"
#include "support/TestAvahi.h"
#include "support/TestKeyring.h"

#include <gmock/gmock.h>

namespace GlissarkNet {
namespace {

using StoreError = SecretKeyStore::StoreError;
using Testing::await;
using testing::HasSubstr;
using testing::ThrowsMessage;

struct Identity : testing::Test {
    Identity() { bus.useInThisProcess(); }

    /// What a launch of the application does.
    std::string launch() {
        Platform::SecretServiceKeychain launched;
        const Base::Bytes key = SecretKeyStore(launched).loadOrCreate(item.service, item.account);
        return GlissarkNode::bind(loop, interfaces, key, GlissarkNetwork::homeOnly())->nodeID();
    }

    const Platform::Keychain::ItemName item{"llc.hollbet.wimbra.host", "quonSecretKey"};
    Testing::TestBus bus;
    Testing::TestKeyring keyring{bus};
    Platform::SecretServiceKeychain keychain;
    Platform::SystemNetworkInterfaces interfaces;
    Base::EventLoop loop;
};

TEST_F(Identity, TheNodeIDSurvivesARestartAndALaunchWithTheKeyringLocked) {
    const std::string nodeID = launch();
    keyring.lock();
    EXPECT_THAT([&] { launch(); }, ThrowsMessage<StoreError>(HasSubstr("The keyring is locked.")));
    keyring.restart();
    EXPECT_EQ(launch(), nodeID);
}

TEST_F(Identity, AKeyOfTheWrongLengthIsNamedAndLeftAlone) {
    ASSERT_TRUE(keychain.add(item, Base::Bytes(16, 7)));
    EXPECT_THAT([&] { launch(); }, ThrowsMessage<StoreError>(HasSubstr("The saved key is 16 bytes instead of 32.")));
    EXPECT_EQ(keychain.read(item), Base::Bytes(16, 7));
}

// Approving a device is the user's own doing, and may ask to unlock the keyring. Noting a connection is not: the
// user who would have to answer may be the one connecting from afar.
TEST_F(Identity, OnlyTheUsersOwnChangesToTheTrustListAskToUnlockTheKeyring) {
    SecretKeyStore store(keychain);
    const auto storage = std::make_shared<SecretKeyStore::Item>(store, item.service, "approvedDevices.v2");
    WimbraKit::ApprovedDevices devices(storage);
    devices.approve({"A1", "Laptop"});
    keyring.lock();
    Testing::Process monitor({{"dbus-monitor", "type=method_call"}, bus.environment()});
    monitor.waitForOutput("NameLost");

    EXPECT_ANY_THROW(devices.markConnected("A1", Base::Date{}));
    bus.call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetId");
    monitor.waitForOutput("member=GetId");
    EXPECT_EQ(monitor.output().find("member=Unlock"), std::string::npos);

    // This keyring cannot ask, as if the user dismissed the prompt: nothing is half-stored.
    EXPECT_THAT([&] { devices.approve({"B2", "Tablet"}); },
                ThrowsMessage<StoreError>(HasSubstr("The keyring is locked")));
    monitor.waitForOutput("member=Unlock");
    ASSERT_EQ(devices.devices().size(), 1U);
    keyring.restart();
    EXPECT_EQ(WimbraKit::ApprovedDevices(storage).devices(), devices.devices());
}

TEST(LocalNetwork, AViewerFindsResolvesAndDialsAHostKnowingNothingBefore) {
    const Testing::NetworkNamespace hostComputer;
    const Testing::NetworkNamespace viewerComputer;
    connect(hostComputer, {"eth0", {"10.0.0.1/24"}}, viewerComputer, {"eth0", {"10.0.0.2/24"}});
    const Testing::TestAvahi hostAvahi(hostComputer, "studio");
    const Testing::TestAvahi viewerAvahi(viewerComputer, "laptop");
    const Platform::SystemNetworkInterfaces interfaces;
    Base::EventLoop loop;

    Base::Hold visit = hostComputer.enter();
    const auto host = GlissarkNode::bind(loop, interfaces, {}, GlissarkNetwork::homeOnly());
    const auto arrivals = host->connections();
    Platform::AvahiServiceDiscovery hostDiscovery(loop);
    const LANHint::Advertisement advertisement(hostDiscovery, std::nullopt, *host->lanPort(),
                                               {{"node", host->nodeID()}}, [](const auto&) {});
    visit.release();

    visit = viewerComputer.enter();
    const auto viewer = GlissarkNode::bind(loop, interfaces, {}, GlissarkNetwork::homeOnly());
    Platform::AvahiServiceDiscovery discovery(loop);
    std::vector<Platform::DiscoveredService> found;
    const Base::Hold browser = discovery.browse(
        std::string(LANHint::serviceType), [&](const auto& services) { found = services; }, [](const auto&) {});
    ASSERT_TRUE(loop.runUntil([&] { return !found.empty(); }));
    const Platform::DiscoveredService service = found.front();

    const std::string hint = await(loop, LANHint::resolve(discovery, service.endpoint, 20s)).value();
    const auto channel =
        await(loop, viewer->connect(GlissarkNode::ticketForNodeID(service.txt.at("node")), {hint}, true, {}));
    await(loop, channel->send(WimbraKit::Messages::Ping{}));
    EXPECT_EQ(channel->scope(), WimbraKit::NetworkScope::lan);
    EXPECT_EQ(await(loop, arrivals.next()).value()->remoteNodeID(), viewer->nodeID());
}

} // namespace
} // namespace GlissarkNet

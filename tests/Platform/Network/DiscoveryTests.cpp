#include "Platform/Linux/Network/AvahiServiceDiscovery.h"
#include "Platform/Linux/Network/SystemNetworkInterfaces.h"
#include "support/Await.h"
#include "support/TestAvahi.h"

#include <gmock/gmock.h>

namespace Platform {
namespace {

using Kind = DiscoveryFailure::Kind;
using Services = std::vector<DiscoveredService>;
using Testing::NetworkNamespace;

const std::string type = "_glissark._udp";

/// Nothing stands for success.
struct StatusLog : std::vector<std::optional<Kind>> {
    ServiceDiscovery::StatusHandler handler() {
        return [this](const auto& failure) { push_back(failure ? std::optional(failure->kind) : std::nullopt); };
    }
    [[nodiscard]] bool endsWith(std::optional<Kind> status) const { return !empty() && back() == status; }
};

struct Computer {
    Computer(Base::EventLoop& main, const NetworkNamespace& network, const std::string& name)
        : avahi(network, name), discovery(network.inside([&] { return AvahiServiceDiscovery(main); })) {
        // One at a time: libdbus sets itself up on first use, in a way that ThreadSanitizer takes for a race.
        StatusLog status;
        const Base::Hold probe = discovery.browse(type, [](const Services&) {}, status.handler());
        EXPECT_TRUE(main.runUntil([&] { return status.endsWith(std::nullopt); }));
    }

    Testing::TestAvahi avahi;
    AvahiServiceDiscovery discovery;
};

/// Two computers, joined twice, so that every service is seen on several interfaces.
struct Wiring {
    Wiring() {
        connect(hostNetwork, {"eth0", {"10.0.0.1/24", "fd00::1/64"}}, viewerNetwork,
                {"eth0", {"10.0.0.2/24", "fd00::2/64"}});
        connect(hostNetwork, {"eth1", {"10.0.1.1/24"}}, viewerNetwork, {"eth1", {"10.0.1.2/24"}});
    }

    NetworkNamespace hostNetwork;
    NetworkNamespace viewerNetwork;
};

struct Discovery : testing::Test, Wiring {
    [[nodiscard]] bool finds(const Services& wanted) {
        return loop.runUntil([&] { return found == wanted; });
    }

    Base::EventLoop loop;
    Computer host{loop, hostNetwork, "studio"};
    Computer viewer{loop, viewerNetwork, "laptop"};
    Services found;
    StatusLog browserStatus;
    StatusLog hostStatus;
    Base::Hold browser =
        viewer.discovery.browse(type, [this](const Services& services) { found = services; }, browserStatus.handler());
};

TEST_F(Discovery, AnotherComputerListsAServiceOnceFollowsItsRecordAndResolvesIt) {
    const ServiceEndpoint studio{"studio", type};
    const TXTRecord pairing{{"node", std::string(64, 'a')}, {"id", "a=b"}, {"pair", "1"}};
    const TXTRecord closed{{"node", std::string(64, 'a')}};
    auto registration = host.discovery.advertise({std::nullopt, type, 51820, pairing}, hostStatus.handler());
    ASSERT_TRUE(finds({{studio, pairing}}));
    EXPECT_THAT(Testing::await(loop, viewer.discovery.resolve(studio)),
                testing::AnyOf("10.0.0.1:51820", "10.0.1.1:51820"));

    registration->update(closed);
    EXPECT_TRUE(finds({{studio, closed}}));
    registration->update(pairing);
    EXPECT_TRUE(finds({{studio, pairing}}));
    EXPECT_THAT(hostStatus, testing::ElementsAre(std::nullopt));

    registration.reset();
    EXPECT_TRUE(finds({}));
}

TEST_F(Discovery, AMissingDaemonIsReportedAndBothSidesResumeWhenItIsBack) {
    const auto registration = host.discovery.advertise({"Studio", type, 7, {}}, hostStatus.handler());
    ASSERT_TRUE(finds({{{"Studio", type}, {}}}));

    viewer.avahi.stop();
    host.avahi.stop();
    EXPECT_TRUE(loop.runUntil(
        [&] { return hostStatus.endsWith(Kind::unavailable) && browserStatus.endsWith(Kind::unavailable); }));
    EXPECT_EQ(found, Services{});
    EXPECT_EQ(Testing::await(loop, viewer.discovery.resolve({"Studio", type})), std::nullopt);

    registration->update({{"changed", "meanwhile"}});
    host.avahi.start();
    viewer.avahi.start();
    EXPECT_TRUE(finds({{{"Studio", type}, {{"changed", "meanwhile"}}}}));
    EXPECT_TRUE(
        loop.runUntil([&] { return hostStatus.endsWith(std::nullopt) && browserStatus.endsWith(std::nullopt); }));
}

TEST_F(Discovery, ANameInUseIsReportedAndThenAvoided) {
    const auto first = host.discovery.advertise({"Desk", type, 1, {}}, hostStatus.handler());
    ASSERT_TRUE(loop.runUntil([&] { return hostStatus.endsWith(std::nullopt); }));

    StatusLog status;
    const auto second = viewer.discovery.advertise({"Desk", type, 2, {}}, status.handler());
    EXPECT_TRUE(finds({{{"Desk", type}, {}}, {{"Desk #2", type}, {}}}));
    EXPECT_TRUE(loop.runUntil([&] { return status.endsWith(std::nullopt) && hostStatus.endsWith(std::nullopt); }));
    // The daemons settle between them which of the two gives way.
    status.insert(status.end(), hostStatus.begin(), hostStatus.end());
    EXPECT_THAT(status, testing::Contains(Kind::nameConflict));
}

TEST_F(Discovery, AComputerWithoutASystemBusSaysSo) {
    auto lonely = NetworkNamespace().inside([&] { return AvahiServiceDiscovery(loop); });
    const auto registration = lonely.advertise({std::nullopt, type, 1, {}}, hostStatus.handler());
    EXPECT_TRUE(loop.runUntil([&] { return hostStatus.endsWith(Kind::unavailable); }));
}

TEST(SystemNetworkInterfaces, ListsAddressesWithTheirMasksAndFlags) {
    const Wiring wiring;
    auto list = wiring.hostNetwork.inside([] { return SystemNetworkInterfaces().addresses(); });
    for (InterfaceAddress& entry : list) {
        entry.flags &= 0x1B;
    }
    using Entry = InterfaceAddress;
    EXPECT_THAT(list,
                testing::IsSupersetOf({
                    Entry{"lo", Entry::up | Entry::loopback, {127, 0, 0, 1}, {255, 0, 0, 0}},
                    Entry{"eth1", Entry::up | Entry::broadcast, {10, 0, 1, 1}, {255, 255, 255, 0}},
                    Entry{"eth0", Entry::up | Entry::broadcast, *Base::fromHex("fd000000000000000000000000000001"),
                          *Base::fromHex("ffffffffffffffff0000000000000000")},
                }));
}

} // namespace
} // namespace Platform

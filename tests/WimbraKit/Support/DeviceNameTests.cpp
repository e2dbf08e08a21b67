/*
 * Covers how devices are identified and named: moving the stored client identifier out of the
 * defaults, looking up a Mac's model by its identifier, and telling a host's platform and system
 * version from what it reports.
 */
#include "WimbraKit/Support/ClientDeviceID.h"
#include "WimbraKit/Support/MacModelNames.h"
#include "WimbraKit/Support/PlatformName.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

TEST(ClientDeviceID, StaysInTheDefaultsUntilItCanBePersisted) {
    Testing::FakeUserDefaults defaults;
    const auto migrate = [&](bool persists) {
        return ClientDeviceID::migrate(defaults, ClientDeviceID::key, [&](const Base::UUID&) { return persists; });
    };
    // An unreadable entry counts as none, so a new identifier is made.
    defaults.set("clientDeviceID", std::string("not a UUID"));

    const Base::UUID id = migrate(false);
    // Persisting failed, so the new identifier is written back; otherwise the next run would make
    // yet another one.
    EXPECT_EQ(defaults.get<std::string>("clientDeviceID"), id.text());
    EXPECT_EQ(migrate(true), id);
    EXPECT_FALSE(defaults.value("clientDeviceID"));
}

TEST(MacModelNames, FallBackFromModelToFamilyToMac) {
    // The whole identifier is tried first, so Mac16,1 is not confused with Mac16,10. Then the
    // family decides, and MacBookAir must not pass for a plain MacBook. Case matters, and whatever
    // is left is just a Mac.
    const std::pair<const char*, MacModelNames::Model> cases[] = {
        {"Mac16,9", {"Mac Studio", "macstudio"}},       {"Mac16,1", {"MacBook Pro 14″", "macbook"}},
        {"Mac16,10", {"Mac mini", "macmini"}},          {"MacBookAir9,1", {"MacBook Air", "macbook"}},
        {"MacBook10,1", {"MacBook", "macbook"}},        {"Mac17,1", {"Mac", "desktopcomputer"}},
        {"macbookair10,1", {"Mac", "desktopcomputer"}}, {"", {"Mac", "desktopcomputer"}},
    };
    for (const auto& [identifier, model] : cases) {
        EXPECT_EQ(MacModelNames::model(identifier), model) << identifier;
    }
}

TEST(PlatformName, LinuxIsToldFromWindowsByTheModelName) {
    // The model name is asked only when the system is given as Windows, and its case counts.
    EXPECT_EQ(platform({.modelName = "Linux PC", .os = HostOS::windows}), PlatformName::linux);
    EXPECT_EQ(platform({.modelName = "linux PC", .os = HostOS::windows}), PlatformName::windows);
    EXPECT_EQ(platform({.modelName = "Linux PC", .os = HostOS::macOS}), PlatformName::mac);
    EXPECT_EQ(platform({.modelName = "Linux PC"}), std::nullopt);
    EXPECT_EQ(platformName(HostOS::windows, std::nullopt), PlatformName::windows);
}

TEST(PlatformName, AVersionShowsItsPatchOnlyWhenThereIsOne) {
    // A missing minor version still shows as 0, while a patch of 0 is left out.
    EXPECT_EQ(osVersion({.osMajor = 15}), "15.0");
    EXPECT_EQ(osVersion({.osMajor = 14, .osMinor = 5, .osPatch = 1}), "14.5.1");
}

} // namespace
} // namespace WimbraKit

/*
 * Checks how InputPreferences builds its settings from stored defaults, and when it writes them
 * back and tells observers. The constructor starts from the saved inputSettings; where these are
 * absent or unreadable, the earlier separate keys fill in. Defaults therefore have to be set
 * before the object is built.
 */
#include "Cavuno/Input/InputPreferences.h"
#include "support/FakeUserDefaults.h"
#include "support/ManualExecutor.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace WimbraKit;

TEST(InputPreferences, DamagedSettingsAreSetAsideAndTheEarlierKeysTakeOver) {
    Testing::FakeUserDefaults defaults;
    defaults.set("inputSettings", Base::toBytes("not JSON"));
    defaults.set("showsLatency", true);
    defaults.set("inputMode", std::string("trackpad"));

    const InputPreferences preferences(defaults);

    InputSettings expected{.showsLatency = true};
    // The earlier key held one mode for everything; here it lands on the pad alone, and the other
    // classes keep their defaults.
    expected.inputModes[DeviceClass::pad] = InputMode::trackpad;
    EXPECT_EQ(preferences.settings(), expected);
    EXPECT_EQ(defaults.get<Base::Bytes>("inputSettings.bak"), Base::toBytes("not JSON"));
}

TEST(InputPreferences, TheEarlierFlagMayBeANumberOrAWord) {
    const std::pair<Platform::UserDefaults::Value, bool> cases[] = {
        {std::int64_t{1}, true}, {0.0, false}, {std::string("YES"), true}, {std::string("no"), false}};
    for (const auto& [stored, expected] : cases) {
        // Fresh defaults for each case, so that no value from the previous one can answer.
        Testing::FakeUserDefaults defaults;
        defaults.set("showsLatency", stored);
        EXPECT_EQ(InputPreferences(defaults).settings().showsLatency, expected) << stored.index();
    }
}

TEST(InputPreferences, OnlyARealChangeIsToldAndSavedAndThenOutranksTheEarlierKeys) {
    Testing::ManualExecutor executor;
    Testing::FakeUserDefaults defaults;
    defaults.set("showsLatency", true);
    InputPreferences preferences(defaults);
    std::vector<bool> seen;
    const Base::Observer observer(executor, [&] { seen.push_back(preferences.settings().showsLatency); });

    // Equal settings are no change: nothing is saved, and seen gets no second true.
    preferences.setSettings(preferences.settings());
    executor.runUntilIdle();
    EXPECT_FALSE(defaults.value("inputSettings"));

    preferences.setSettings({.audioRoute = AudioRoute::both});
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector{true, false}));
    // A second instance reads the stored defaults anew. The earlier showsLatency was set to true,
    // yet the saved settings win with false.
    EXPECT_EQ(InputPreferences(defaults).settings(), InputSettings{.audioRoute = AudioRoute::both});
}

} // namespace
} // namespace Cavuno

/*
 * Pins down how paired hosts appear in a list: the age of the last connection, the lines that
 * summarise a host, the order and layout of the list, and the dots of the loader. Times are given
 * relative to one fixed midnight, so results do not depend on when the tests run. The summary
 * tests go from a full record to a nearly empty one, to show which parts drop out of a line when
 * their data is missing.
 */
#include "WimbraKit/Presentation/HostLayout.h"
#include "WimbraKit/Presentation/HostSummary.h"
#include "WimbraKit/Presentation/LoaderDots.h"
#include "WimbraKit/Presentation/RelativeAge.h"

#include <gtest/gtest.h>

#include <map>

namespace WimbraKit {
namespace {

constexpr Base::Date midnight = std::chrono::sys_days(std::chrono::year(2026) / 3 / 10);

// Below twelve hours the age is a plain count, even across midnight: 11h before 08:00 is "11h
// ago". From twelve hours on the calendar day decides. At 08:00, 12h ago was 20:00 the day before,
// hence "yesterday"; at 13:00 it was 01:00 the same day, hence "12h ago". An age of 36h at 08:00
// reaches back two dates. A time in the future reads "just now".
TEST(RelativeAge, ConsultsTheCalendarOnlyFromTwelveHoursOn) {
    const struct {
        Base::Duration timeOfDay;
        Base::Duration age;
        const char* text;
        const char* spoken;
    } cases[] = {
        {8h, -5min, "just now", "just now"}, {8h, 59s, "just now", "just now"},
        {8h, 60s, "1m ago", "1 minute ago"}, {8h, 3599s, "59m ago", "59 minutes ago"},
        {8h, 3600s, "1h ago", "1 hour ago"}, {8h, 11h, "11h ago", "11 hours ago"},
        {8h, 12h, "yesterday", "yesterday"}, {13h, 12h, "12h ago", "12 hours ago"},
        {8h, 36h, "2d ago", "2 days ago"},   {8h, 400 * 24h, "400d ago", "400 days ago"},
    };
    for (const std::chrono::seconds zone : {0h, -8h, 13h}) {
        for (const auto& each : cases) {
            // Subtracting the zone keeps the local time of day the same in each zone. For 08:00 at
            // 13h, now is 19:00 UTC on the previous date, so code that used UTC days would fail.
            const Base::Date now = midnight + each.timeOfDay - zone;
            const RelativeAge age(now - each.age, now, Calendar{zone});
            EXPECT_EQ(age.text(), each.text);
            EXPECT_EQ(age.spoken(), each.spoken);
        }
    }
}

TEST(HostSummary, DescribesAFullRecord) {
    // The alias is trimmed and wins over the name, so the label below begins with "Desk".
    const HostSummary summary({.name = "Studio",
                               .modelIdentifier = "Mac15,3",
                               .osVersion = "14.5",
                               .displays = std::vector<CachedDisplay>(2),
                               .lastConnected = midnight - 5min,
                               .alias = " Desk\n"});
    EXPECT_EQ(summary.modelLine(), "MacBook Pro 14″ · macOS 14.5");
    EXPECT_EQ(summary.activityLine(HostStatus::home, midnight), "2 displays · Connected 5m ago");
    // The same time reads "Seen" instead of "Connected" once the host is offline.
    EXPECT_EQ(summary.activityLine(HostStatus::offline, midnight), "2 displays · Seen 5m ago");
    EXPECT_EQ(summary.compactActivityLine(midnight), "2 displays · 5m ago");
    EXPECT_EQ(summary.statusLine(HostStatus::home, midnight), "Local · 5m ago");
    EXPECT_EQ(summary.statusLine(HostStatus::offline, midnight), "Offline · seen 5m ago");
    // The spoken form writes out what the visible lines abbreviate, such as the inch sign and
    // "5m".
    EXPECT_EQ(summary.accessibilityLabel(HostStatus::remote, midnight, true),
              "Desk, remote, over the internet, MacBook Pro 14 inch, macOS 14.5, 2 displays, connected 5 minutes ago, "
              "remote access on");
}

TEST(HostSummary, LeavesOutWhatIsNotKnown) {
    // An alias of blanks counts as none, so the name is used.
    const HostSummary summary({.name = "Studio", .alias = "  "});
    EXPECT_EQ(summary.modelLine(), std::nullopt);
    // With neither displays nor a last connection there is no line at all, rather than an empty
    // one.
    EXPECT_EQ(summary.activityLine(HostStatus::home, midnight), std::nullopt);
    EXPECT_EQ(summary.statusLine(HostStatus::connecting, midnight), "Connecting…");
    EXPECT_EQ(summary.accessibilityLabel(HostStatus::offline, midnight, false), "Studio, offline");
    EXPECT_EQ(HostSummary({.displays = std::vector<CachedDisplay>(1)}).displaysText(), "1 display");
}

TEST(HostSummary, DoesNotCallLinuxWindows) {
    // The record says Windows, but the model name says Linux and prevails. The second record has
    // no such hint in its name, so its system is taken as stored.
    EXPECT_EQ(HostSummary({.modelName = "Linux PC", .osVersion = "6.1", .os = HostOS::windows}).modelLine(),
              "Linux PC · Linux 6.1");
    EXPECT_EQ(HostSummary({.modelName = "Tower", .osVersion = "11", .os = HostOS::windows}).osLine, "Windows 11");
}

TEST(HostList, TakesTheAspectOfTheMainDisplay) {
    EXPECT_EQ(thumbnailAspect({}), 1.6);
    // A height of zero cannot give a ratio, so the default for a host without displays applies.
    EXPECT_EQ(thumbnailAspect({.displays = {{{1, "", 100, 0}}}}), 1.6);
    // The second display is flagged as the main one: 200 / 100 gives 2, where the first would give
    // 1.
    EXPECT_EQ(thumbnailAspect({.displays = {{{1, "", 100, 100}, {2, "", 200, 100, true}}}}), 2);
}

// Status ranks connecting, home, remote, relay, offline. Among offline hosts the latest connection
// comes first and those without one come last. These go by shown name, with numbers compared as
// numbers, so "Mac 2" precedes "Mac 10".
TEST(HostList, OrdersByStatusThenRecencyThenName) {
    const std::vector<PairedHost> stored = {
        {.name = "Mac 10"},
        {.name = "Beta"},
        {.name = "relayed"},
        {.name = "old", .lastConnected = midnight - 1h},
        {.name = "Mac 2"},
        {.name = "far"},
        {.name = "near"},
        {.name = "new", .lastConnected = midnight},
        {.name = "z", .alias = "alpha"},
        {.name = "dialing"},
    };
    const std::map<std::string, HostStatus> statuses = {{"relayed", HostStatus::relay},
                                                        {"far", HostStatus::remote},
                                                        {"near", HostStatus::home},
                                                        {"dialing", HostStatus::connecting}};
    std::string names;
    for (const PairedHost& host : ordered(stored, [&](const PairedHost& each) {
             return statuses.contains(each.name) ? statuses.at(each.name) : HostStatus::offline;
         })) {
        // Collects the stored name, so the host with the alias "alpha" appears as "z" although it
        // sorts before "Beta".
        names += host.name + ",";
    }
    EXPECT_EQ(names, "dialing,near,far,relayed,new,old,z,Beta,Mac 2,Mac 10,");
}

TEST(HostList, ChangesFormAtItsThresholds) {
    EXPECT_EQ(hostLayout(499.9), HostLayout::cards);
    EXPECT_EQ(hostLayout(500), HostLayout::rows);
    EXPECT_EQ(hostLayout(699.9), HostLayout::rows);
    EXPECT_EQ(hostLayout(700), HostLayout::grid);
    // Three columns of 280 with two gaps of 20 and 20 at either side need 840 + 40 + 40 = 920, and
    // four need 1220. One point less gives a column fewer, and a width of zero still gives one.
    for (const auto& [width, columns] : {std::pair{0, 1}, {700, 2}, {919, 2}, {920, 3}, {1219, 3}, {1220, 4}}) {
        EXPECT_EQ(hostColumns(width, 280, 20, 20), columns) << width;
    }
}

TEST(LoaderDots, LightUpInTurnAndFadeTogether) {
    // Each dot has its own full opacity, as seen at 1500ms. At 1720ms all four stand at half of
    // theirs, and the empty array at 1900ms means zero for each.
    const std::pair<Base::Duration, std::array<double, 4>> cases[] = {
        {60ms, {0.175, 0, 0, 0}}, {1500ms, {0.35, 0.6, 1, 1}}, {1720ms, {0.175, 0.3, 0.5, 0.5}}, {1900ms, {}}};
    for (const auto& [time, opacities] : cases) {
        for (std::size_t dot = 0; dot < opacities.size(); ++dot) {
            EXPECT_NEAR(LoaderDot::all()[dot].opacity(LoaderDot::phase(midnight + time)), opacities[dot], 1e-4);
        }
    }
}

} // namespace
} // namespace WimbraKit

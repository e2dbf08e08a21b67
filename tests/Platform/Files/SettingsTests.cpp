/*
 * Checks that stored settings outlive the object that wrote them, and that damage or a failed
 * write costs as little as possible. Most tests work on a temporary home: they prepare or damage
 * defaults.json, open a FileUserDefaults on it, and open another to see what really reached the
 * disk. The damage tests also count the files left beside defaults.json, because the damaged
 * original has to be kept there exactly once. The last test covers the separate, layered
 * application.json.
 */
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Files/XdgFolders.h"
#include "support/TemporaryFolder.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(FileUserDefaults, EveryTypeSurvivesARestartAndFalseIsNotAbsent) {
    const Testing::TemporaryFolder home;
    // These values are easily lost or confused: false, 0 and the empty list resemble nothing at
    // all, 2.0 resembles a whole number, the bytes are no valid text, and the date has a fraction
    // of a second.
    const std::map<std::string, UserDefaults::Value> values{
        {"flag", false},
        {"whole", std::int64_t{0}},
        {"real", 2.0},
        {"text", std::string("é")},
        {"bytes", Base::Bytes{0, 255}},
        {"date", Base::Date(1'800'000'000s + 500ms)},
        {"counts", UserDefaults::Counts{{"date", 2}}},
        {"list", std::vector<std::string>{}},
    };
    FileUserDefaults first(home.folders());
    for (const auto& [key, value] : values) {
        first.store(key, value);
    }
    // The removal has to reach the disk as well, or the key would be back after a restart.
    first.store("gone", true);
    first.remove("gone");

    // The first object is still alive here, so each change must have been written when it was made
    // and not on destruction.
    const FileUserDefaults second(home.folders());
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(second.value(key) == value) << key;
    }
    EXPECT_EQ(second.get<bool>("flag"), false);
    EXPECT_EQ(second.get<bool>("gone"), std::nullopt);
    // A key that exists with another type reads as absent and does not throw.
    EXPECT_EQ(second.get<bool>("text"), std::nullopt);
}

// Lists whatever lies beside defaults.json, whatever its name, so a leftover temporary file would
// also upset the counts below.
std::vector<Base::Path> keptAside(const Testing::TemporaryFolder& home) {
    std::vector<Base::Path> files;
    for (const auto& file : std::filesystem::directory_iterator(home / ".config/cavuno")) {
        if (file.path().filename() != "defaults.json") {
            files.push_back(file.path());
        }
    }
    return files;
}

TEST(FileUserDefaults, ADamagedFileKeepsWhatCanBeReadAndIsCopiedAsideOnce) {
    constexpr std::string_view identity = R"("deviceID": "6B29FC40-CA47-1067-B31D-00DD010662DA")";
    // Of the keys counts, deviceID and flag, those listed in `kept` must survive and the others
    // must be absent. Other keys in the text are not checked. In the first case the file ends at
    // "fal", so deviceID alone is left. Texts with a zero byte are built with an explicit length,
    // as a plain literal would end at that byte.
    const struct {
        const char* damage;
        std::string file;
        std::vector<std::string> kept;
    } cases[] = {
        {"cut short", fmt::format("{{\n  {},\n  \"sharesClipboard\": fal", identity), {"deviceID"}},
        {"garbage after", fmt::format("{{{}, \"flag\": true}}\x01garbage", identity), {"deviceID", "flag"}},
        {"values of unknown kinds",
         fmt::format(R"({{"counts": {{"counts": {{"a": "x"}}}}, {}, "list": [1], "odd": {{}}, "flag": false}})",
                     identity),
         {"deviceID", "flag"}},
        {"garbage in the middle",
         fmt::format("{{\n  \"allowsLANPairRequests\": true,\n\x01\xff garbage\n  \"counts\": {{\n    \"counts\": {{\n"
                     "      \"a\": 1\n    }}\n  }},\n  {},\n  \"flag\": true\n}}",
                     identity),
         {"counts", "deviceID", "flag"}},
        {"a mistyped value",
         fmt::format("{{\n  \"allowsLANPairRequests\": yes,\n  {},\n  \"flag\": true\n}}", identity),
         {"deviceID", "flag"}},
        {"a nested value cut short, which takes in the lines after it",
         fmt::format("{{\n  \"counts\": {{\n    \"counts\": {{\n  {},\n  \"flag\": true\n}}", identity),
         {"deviceID", "flag"}},
        {"a value of an unknown kind after damage",
         fmt::format("{{\n  \"allowsLANPairRequests\": tru\n  \"counts\": [\n    1\n  ],\n  {},\n  \"flag\": false\n}}",
                     identity),
         {"deviceID", "flag"}},
        // A line holds one member, and damage at either end of it leaves the member whole.
        {"garbage before a member on its line",
         std::string("{\n  \"allowsLANPairRequests\": true,\n") + std::string("\0\x01garbage{{ ", 12) +
             std::string(identity) + ",\n  \"flag\": true\n}",
         {"deviceID", "flag"}},
        {"garbage after a member on its line",
         fmt::format("{{\n  {},\x01\xff garbage\n  \"flag\": false\x02\n}}", identity),
         {"deviceID", "flag"}},
        {"not settings", "[\"deviceID\"]", {}},
        {"garbage", std::string("\0\xff garbage", 10), {}},
    };
    for (const auto& [damage, file, kept] : cases) {
        // A fresh home for each case, so that the copies counted at the end are this case's own.
        const Testing::TemporaryFolder home;
        Testing::writeText(home / ".config/cavuno/defaults.json", file);
        {
            const FileUserDefaults first(home.folders());
            ASSERT_TRUE(first.damage()) << damage;
            // The copy must hold the damaged text byte for byte, including what could not be read.
            EXPECT_THAT(first.damage()->keptAs, testing::Optional(testing::ResultOf(&Testing::readText, file)))
                << damage;
            for (const std::string& key : {"counts", "deviceID", "flag"}) {
                EXPECT_EQ(first.value(key).has_value(), std::ranges::count(kept, key) > 0) << damage << " " << key;
            }
            // Every case that keeps anything keeps deviceID, so a non-empty `kept` stands for it
            // here. A new case that keeps only other keys would break this line and the same check
            // after the restart.
            EXPECT_EQ(first.get<std::string>("deviceID").has_value(), !kept.empty()) << damage;
        }
        // What was kept was written again whole, so the next start finds nothing wrong.
        const FileUserDefaults second(home.folders());
        EXPECT_EQ(second.damage(), std::nullopt) << damage;
        EXPECT_EQ(second.get<std::string>("deviceID").has_value(), !kept.empty()) << damage;
        // Still one copy after the second start: opening a mended file must not set another aside.
        EXPECT_THAT(keptAside(home), testing::SizeIs(1)) << damage;
    }
}

TEST(FileUserDefaults, DamageOfTheSameSecondIsCopiedAsideBesideTheEarlierCopyAndMended) {
    const Testing::TemporaryFolder home;
    const Base::Path file = home / ".config/cavuno/defaults.json";
    // The copies that damage found this second and the next one would be named after.
    const Base::Date now = Base::WallClock::now();
    // Copies are named to the second. Taking the names of both this second and the next makes the
    // clash certain even if the clock ticks over before the file is opened.
    for (const Base::Date earlier : {now, now + 1s}) {
        Testing::writeText(file.string() + Base::formatUTC(earlier, ".damaged-%Y%m%d-%H%M%S"), "earlier");
    }
    Testing::writeText(file, "{\n  \"flag\": tru");

    const FileUserDefaults first(home.folders());
    ASSERT_TRUE(first.damage());
    // Reading back the damaged text, not "earlier", shows that the reported path is the new copy
    // and not one of the two already there.
    EXPECT_THAT(first.damage()->keptAs, testing::Optional(testing::ResultOf(&Testing::readText, "{\n  \"flag\": tru")));
    EXPECT_EQ(FileUserDefaults(home.folders()).damage(), std::nullopt);
    // Two earlier copies and the new one; fewer would mean that one had been overwritten.
    EXPECT_THAT(keptAside(home), testing::SizeIs(3));
}

TEST(FileUserDefaults, AChangeThatCannotBeStoredThrowsAndIsNotKeptEvenByALaterSave) {
    const Testing::TemporaryFolder home;
    FileUserDefaults defaults(home.folders());
    defaults.store("flag", true);
    defaults.store("count", std::int64_t{1});
    // A folder that has become a file stands for any write that fails.
    std::filesystem::rename(home / ".config/cavuno", home / "cavuno.moved");
    // With a plain file where the folder should be, nothing can be created beneath it, whatever
    // the user's permissions.
    Testing::writeText(home / ".config/cavuno", "");

    EXPECT_THROW(defaults.store("flag", false), std::runtime_error);
    // Unlike store(), remove() must not throw when it cannot save, but the value has to stay, as
    // the next lines check.
    defaults.remove("count");
    EXPECT_EQ(defaults.get<bool>("flag"), true);
    EXPECT_EQ(defaults.get<std::int64_t>("count"), 1);

    std::filesystem::remove(home / ".config/cavuno");
    std::filesystem::rename(home / "cavuno.moved", home / ".config/cavuno");
    // This save succeeds and must not carry along the two changes that failed: flag is still true
    // and count still 1 after the restart.
    defaults.store("other", true);
    const FileUserDefaults restarted(home.folders());
    EXPECT_EQ(restarted.get<bool>("flag"), true);
    EXPECT_EQ(restarted.get<std::int64_t>("count"), 1);
    EXPECT_EQ(restarted.get<bool>("other"), true);
}

TEST(ApplicationConfiguration, TheUsersFileWinsKeyByKeyAndADamagedOneIsPassedOver) {
    const Testing::TemporaryFolder home;
    Folders folders = home.folders();
    // The damaged folder is listed before the sound one, so "b" is found only if the search goes
    // on past a file that cannot be parsed.
    folders.systemConfiguration = {home / "damaged", home / "system"};
    Testing::writeText(home / ".config/cavuno/application.json", R"({"a": "user", "number": 1})");
    Testing::writeText(home / "damaged/cavuno/application.json", "[");
    Testing::writeText(home / "system/cavuno/application.json", R"({"a": "system", "b": "system"})");

    const ApplicationConfiguration configuration = loadApplicationConfiguration(folders);
    EXPECT_EQ(configuration.text("a"), "user");
    EXPECT_EQ(configuration.text("b"), "system");
    // The key exists, but its value is the number 1, which is not turned into text.
    EXPECT_EQ(configuration.text("number"), std::nullopt);
}

} // namespace
} // namespace Platform

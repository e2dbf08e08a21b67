#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Files/XdgFolders.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(FileUserDefaults, EveryTypeSurvivesARestartAndFalseIsNotAbsent) {
    const Testing::TemporaryFolder home;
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
        first.set(key, value);
    }
    first.set("gone", true);
    first.remove("gone");

    const FileUserDefaults second(home.folders());
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(second.value(key) == value) << key;
    }
    EXPECT_EQ(second.get<bool>("flag"), false);
    EXPECT_EQ(second.get<bool>("gone"), std::nullopt);
    EXPECT_EQ(second.get<bool>("text"), std::nullopt);
}

TEST(FileUserDefaults, ADamagedFileIsSetAsideNotOverwritten) {
    const Testing::TemporaryFolder home;
    Testing::writeText(home / ".config/cavuno/defaults.json", "{\"precious\": tru");
    FileUserDefaults(home.folders()).set("new", true);

    std::string contents;
    for (const auto& file : std::filesystem::directory_iterator(home / ".config/cavuno")) {
        contents += Testing::readText(file);
    }
    EXPECT_NE(contents.find("{\"precious\": tru"), std::string::npos);
    EXPECT_EQ(FileUserDefaults(home.folders()).get<bool>("new"), true);
}

TEST(ApplicationConfiguration, TheUsersFileWinsKeyByKeyAndADamagedOneIsPassedOver) {
    const Testing::TemporaryFolder home;
    Folders folders = home.folders();
    folders.systemConfiguration = {home / "damaged", home / "system"};
    Testing::writeText(home / ".config/cavuno/application.json", R"({"a": "user", "number": 1})");
    Testing::writeText(home / "damaged/cavuno/application.json", "[");
    Testing::writeText(home / "system/cavuno/application.json", R"({"a": "system", "b": "system"})");

    const ApplicationConfiguration configuration = loadApplicationConfiguration(folders);
    EXPECT_EQ(configuration.text("a"), "user");
    EXPECT_EQ(configuration.text("b"), "system");
    EXPECT_EQ(configuration.text("number"), std::nullopt);
}

} // namespace
} // namespace Platform

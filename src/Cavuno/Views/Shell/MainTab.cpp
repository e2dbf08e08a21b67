/*
 * Reads the stored tab once, at construction, and stores every later choice. A missing or unknown
 * stored value counts as the share tab.
 */
#include "Cavuno/Views/Shell/MainTab.h"

namespace Cavuno {
namespace {

constexpr std::string_view key = "mainTab";

} // namespace

MainTabSetting::MainTabSetting(Platform::UserDefaults& defaults)
    : defaults_(defaults), tab_(defaults.get<std::string>(key) == "connect" ? MainTab::connect : MainTab::share) {}

void MainTabSetting::set(MainTab tab) {
    tab_ = tab;
    defaults_.set(key, std::string(tab == MainTab::connect ? "connect" : "share"));
}

} // namespace Cavuno

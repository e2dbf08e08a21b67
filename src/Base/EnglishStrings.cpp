#include "Base/Strings.h"

namespace Base {
namespace {

// Keys are shared with Cavuno's builds for other systems. These rows reword the ones that would be false on Linux, and
// give singular forms.
constexpr StringEntry entries[] = {
    {"Add {} in System Settings > Keyboard", "Add {} in the desktop's keyboard settings"},
    {"{} minutes", "", "{} minute"},
    {"{} seconds", "", "{} second"},
    {"{} minutes ago", "", "{} minute ago"},
    {"{} hours ago", "", "{} hour ago"},
    {"{} displays", "", "{} display"},
    {"{} permissions needed", "", "{} permission needed"},
    {"Accessibility", "Input Control"},
    {"Needed to show this Mac on your other devices.", "Needed to show this computer on your other devices."},
    {"So your devices can find this Mac on your home network.",
     "So your devices can find this computer on your home network."},
    {"permissions.missing.many {}", "Missing {}"},
};

} // namespace

std::span<const StringEntry> englishStrings() {
    return entries;
}

} // namespace Base

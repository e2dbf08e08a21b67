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
    {"Another device ({}) took control of this Mac", "Another device ({}) took control of this computer"},
    {"The Mac doesn’t have Screen Recording permission, so it can’t be seen.",
     "The computer’s desktop doesn’t allow screen recording, so it can’t be seen."},
    {"The Mac doesn’t have Accessibility permission, so it can’t be controlled.",
     "The computer’s desktop doesn’t allow input control, so it can’t be controlled."},
    {"The Mac couldn’t capture the screen: {}", "The computer couldn’t capture the screen: {}"},
    {"The Mac’s capture stopped: {}", "The computer’s capture stopped: {}"},
    {"The chosen display is no longer available on the Mac.",
     "The chosen display is no longer available on the computer."},
    {"Sharing was stopped on the Mac.", "Sharing was stopped on the computer."},
    {"This Mac can’t encode Opus audio", "This computer can’t encode Opus audio"},
    {"Needed to show this Mac on your other devices.", "Needed to show this computer on your other devices."},
    {"So your devices can find this Mac on your home network.",
     "So your devices can find this computer on your home network."},
    {"permissions.missing.many {}", "Missing {}"},
    {"search.found.many", "Found: {}"},
    {"iOS will ask for permission to search your local network.",
     "Cavuno can look for computers on your local network."},
    {"Cavuno can’t search your network. Turn it on in Settings › Privacy & Security › Local Network.",
     "Cavuno can’t search your network. Install and start the Avahi service (avahi-daemon)."},
    {"This build can’t use the protected keychain (keychain-access-groups), so it can’t accept connections.",
     "Cavuno can’t reach a keyring (GNOME Keyring, KWallet or another Secret Service), so it can’t accept "
     "connections."},
};

} // namespace

std::span<const StringEntry> englishStrings() {
    return entries;
}

} // namespace Base

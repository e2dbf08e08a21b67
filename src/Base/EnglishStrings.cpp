/*
 * Holds a constant table that pairs a key with the English wording for this system and, for some
 * counted phrases, a singular form. Many keys are themselves English sentences, while others, such
 * as `host.done`, are symbolic names. Typography is part of a key: curly quotes, “›” and special
 * hyphens make it a different string from its plain look-alike. Two keys about searching the
 * network differ only in “System Settings” against “Settings”, and each has its own text. Where a
 * row gives a new wording or a singular, it has as many `{}` as its key, so the same arguments
 * fit; keep that when editing.
 */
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
    {"local, on your Wi-Fi network", "local, on your network"},
    {"This link is for this Mac. Copy the link from Cavuno on the computer you want to connect to.",
     "This link is for this computer. Copy the link from Cavuno on the computer you want to connect to."},
    {"“{}” didn’t allow this Mac, or the time to allow it ran out.",
     "“{}” didn’t allow this computer, or the time to allow it ran out."},
    {"“{}” didn’t accept this Mac. Forget it in the Connect tab, then pair again with a new link.",
     "“{}” didn’t accept this computer. Unpair it in the Connect tab, then pair again with a new link."},
    {"Cavuno can’t search your network. Turn it on in System Settings › Privacy & Security › Local Network.",
     "Cavuno can’t search your network, because the Avahi service isn’t running or refused."},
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
    {"The Mac couldn’t save this device, so pairing didn’t finish: {}",
     "The computer couldn’t save this device, so pairing didn’t finish: {}"},
    {"This Mac can’t encode Opus audio", "This computer can’t encode Opus audio"},
    {"this Mac", "this computer"},
    {"host.done", "Done"},
    {"Mission Control", "Overview"},
    {"Use {} from your phone or tablet", "Use {} from another device"},
    {"Can Control This Mac", "Can Control This Computer"},
    {"⌘,", "Ctrl+,"},
    {"⌘Q", "Ctrl+Q"},
    {"Open Settings", "How to Fix…"},
    {"Open System Settings", "How to Fix…"},
    {"Show in Finder", "Show in Files"},
    {"Copy and paste with your iPhone", "Copy and paste with your other devices"},
    {"Manage your devices from the Cavuno icon in the menu bar.",
     "Manage your devices from the Cavuno icon in the tray."},
    {"Cavuno is ready in the menu bar without opening it yourself.",
     "Cavuno is ready in the tray without opening it yourself."},
    {"The full guide is on your iPhone or iPad: tap “?” in the bar, or Settings › Gestures.",
     "The full guide is on your phone or tablet: tap “?” in the bar, or Settings › Gestures."},
    {"Mac fingerprint: compare it with the one on the other device",
     "This computer’s fingerprint: compare it with the one on the other device"},
    {"No internet: this code only works on the same Wi‑Fi network. Remote access turns on once there’s a connection.",
     "This code only works on the same network. Remote access turns on once a relay can be reached."},
    {"macOS may need to reopen the app to apply Screen Recording.",
     "Cavuno may need to reopen before it can capture the screen."},
    {"macOS will ask you to allow these three things. You only need to do this once.",
     "Sharing this computer needs these three things from your desktop."},
    {"Still not working? In System Settings select Cavuno, remove it with “−” and add it again.",
     "Still not working? Log out and choose an X11 session on the login screen."},
    {"Turn it on in System Settings › General › Login Items.", "Turn it on in your desktop’s startup applications."},
    {"Shows the pressure and tilt coming from Apple Pencil.", "Shows the pressure and tilt coming from a pen."},
    {"Draw here with Apple Pencil from your iPad.", "Draw here with a pen or the mouse."},
    {"Match the Mac’s Resolution to the Device’s Screen", "Match the Resolution to the Device’s Screen"},
    {"Sends a thumbnail of each display’s wallpaper, never what’s on screen, so your iPad or iPhone can show this Mac.",
     "Sends a thumbnail of each display’s wallpaper, never what’s on screen, so your other devices can show this "
     "computer."},
    {"Only devices you pair can see and control this Mac. They’ll see its name, its model, and a thumbnail of its "
     "wallpaper.",
     "Only devices you pair can see and control this computer. They’ll see its name, its model, and a thumbnail of its "
     "wallpaper."},
    {"{} wants to connect to this Mac", "{} wants to connect to this computer"},
    {"Allow only if the device you pressed Pair on shows the same code. Allowing lets it see and control this Mac. If "
     "you didn’t just press Pair on another device, click Deny.",
     "Allow only if the device you pressed Pair on shows the same code. Allowing lets it see and control this "
     "computer. If you didn’t just press Pair on another device, click Deny."},
    {"You’ll need to pair it again with the QR code to use this Mac from it.",
     "You’ll need to pair it again with the QR code to use this computer from it."},
    {"Cavuno now shows your paired devices a thumbnail of this Mac’s wallpaper.",
     "Cavuno now shows your paired devices a thumbnail of this computer’s wallpaper."},
    {"Checked when Cavuno announces this Mac on the network.",
     "Checked when Cavuno announces this computer on the network."},
    {"While a device controls this Mac, text you copy here can be pasted there, and text pasted from it lands here. "
     "Passwords marked as concealed are never sent.",
     "While a device controls this computer, text you copy here can be pasted there, and text pasted from it lands "
     "here. Passwords marked as concealed are never sent."},
    {"A device on the same network can ask to connect. This Mac shows a code and connects only if you allow it.",
     "A device on the same network can ask to connect. This computer shows a code and connects only if you allow it."},
    {"While a device is connected, this Mac uses the resolution closest to its screen, and goes back to its own when "
     "it disconnects.",
     "While a device is connected, this computer uses the resolution closest to its screen, and goes back to its own "
     "when it disconnects."},
    {"Kept on this Mac. Nothing is sent unless you email them.",
     "Kept on this computer. Nothing is sent unless you email them."},
    {"Needed to show this Mac on your other devices.", "Needed to show this computer on your other devices."},
    {"So your devices can find this Mac on your home network.",
     "So your devices can find this computer on your home network."},
    {"permissions.missing.many {}", "Missing {}"},
    {"search.found.many {}", "Found: {}"},
    {"iOS will ask for permission to search your local network.",
     "Cavuno can look for computers on your local network."},
    {"Cavuno can’t search your network. Turn it on in Settings › Privacy & Security › Local Network.",
     "Cavuno can’t search your network. Install and start the Avahi service (avahi-daemon)."},
    {"This build can’t use the protected keychain (keychain-access-groups), so it can’t accept connections.",
     "This desktop runs no keyring (a Secret Service, such as gnome-keyring)."},
    {"The keychain didn’t keep what was saved in it.", "The keyring didn’t keep what was saved in it."},
};

} // namespace

// Gives a view of the table, not a copy. The array is a constant with static storage, so the view
// stays valid for the whole run, may be read from several threads at once and needs no release.
// The length comes from the array itself, so a row added above is included without a count to
// update.
std::span<const StringEntry> englishStrings() {
    return entries;
}

} // namespace Base

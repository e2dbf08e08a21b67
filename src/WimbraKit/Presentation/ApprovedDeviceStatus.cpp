/*
 * Words a device's connection state for display and for speech, and picks its symbol. Both
 * wordings share one routine and differ only in the RelativeAge method they hand it.
 */
#include "WimbraKit/Presentation/ApprovedDeviceStatus.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "WimbraKit/Presentation/RelativeAge.h"

namespace WimbraKit {
namespace {

std::string status(const ApprovedDevice& device, bool isConnected, Base::Date now,
                   std::string (RelativeAge::*wording)() const) {
    // Tested first, so a connected device reads "Connected" even while it has no `lastConnected`.
    if (isConnected) {
        return Base::localized("Connected");
    }
    if (!device.lastConnected) {
        return Base::localized("Not connected yet");
    }
    return Base::localized("Seen {}", (RelativeAge(*device.lastConnected, now).*wording)());
}

} // namespace

std::string_view symbol(const ApprovedDevice& device) {
    // "Ana's iPhone" gives "iphone", and a name without that word, even an empty one, gives
    // "ipad".
    return Base::containsIgnoringCase(device.name, "iphone") ? "iphone" : "ipad";
}

std::string statusText(const ApprovedDevice& device, bool isConnected, Base::Date now) {
    return status(device, isConnected, now, &RelativeAge::text);
}

std::string spokenStatus(const ApprovedDevice& device, bool isConnected, Base::Date now) {
    return status(device, isConnected, now, &RelativeAge::spoken);
}

} // namespace WimbraKit

#include "Cavuno/Host/HostState.h"

#include "WimbraKit/Support/ClientDeviceID.h"
#include "WimbraKit/Support/PlatformName.h"

namespace Cavuno {

using namespace WimbraKit;

HostState::HostState(Platform::UserDefaults& defaults, const Platform::SystemInfo& system)
    : deviceID(loadDeviceID(defaults)),
      name(system.computerName.value_or(std::string(linuxModel))),
      permissionRecovery(PermissionRecovery::load(defaults)),
      sharesWallpaper(defaults, "sharesWallpaper", true),
      allowsLANPairRequests(defaults, "allowsLANPairRequests", true),
      matchesClientResolution(defaults, "matchesClientResolution", false),
      sharesClipboard(defaults, "sharesClipboard", true) {}

HostPermissions HostState::permissions() const {
    return {
        .screenRecording = *canRecordScreen, .accessibility = *canInjectInput, .localNetwork = *localNetworkAllowed};
}

HostStatusLine HostState::statusLine() const {
    return HostStatusLine::make(*clientName, *isPaused, *transport, permissions(), *hostingTrouble);
}

MenuBarGlyph HostState::menuBarGlyph() const {
    return WimbraKit::menuBarGlyph(clientName->has_value() && !*isPaused, permissions(), *hostingTrouble);
}

Base::UUID HostState::loadDeviceID(Platform::UserDefaults& defaults) {
    if (const auto stored = Base::UUID::parse(defaults.get<std::string>(ClientDeviceID::hostKey).value_or(""))) {
        return *stored;
    }
    const Base::UUID fresh = Base::UUID::random();
    defaults.set(ClientDeviceID::hostKey, fresh.text());
    return fresh;
}

} // namespace Cavuno

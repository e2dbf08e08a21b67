/*
 * Works out a host's platform from its reported system and model name, and words the platform and
 * system version for display.
 */
#include "WimbraKit/Support/PlatformName.h"

#include "Base/Strings.h"

namespace WimbraKit {

std::string computer(PlatformName platform) {
    switch (platform) {
    case PlatformName::mac: return Base::localized("Mac");
    case PlatformName::windows: return Base::localized("Windows PC");
    case PlatformName::linux: break;
    }
    return Base::localized("Linux PC");
}

PlatformName platformName(HostOS os, const std::optional<std::string>& modelName) {
    if (os == HostOS::macOS) {
        return PlatformName::mac;
    }
    // Any system other than macOS counts as Windows unless the model name begins with "Linux", so
    // a host that reports no model name is taken for Windows.
    return modelName && modelName->starts_with("Linux") ? PlatformName::linux : PlatformName::windows;
}

std::optional<PlatformName> hostPlatform(std::optional<HostOS> os, const std::optional<std::string>& modelName) {
    return os ? std::optional(platformName(*os, modelName)) : std::nullopt;
}

std::optional<PlatformName> platform(const HostInfo& info) {
    return hostPlatform(info.os, info.modelName);
}

std::string osVersion(const HostInfo& info) {
    const std::string release = fmt::format("{}.{}", info.osMajor, info.osMinor);
    // Only a zero patch is left out; a zero minor stays, so 15, 0, 0 gives "15.0".
    return info.osPatch == 0 ? release : fmt::format("{}.{}", release, info.osPatch);
}

} // namespace WimbraKit

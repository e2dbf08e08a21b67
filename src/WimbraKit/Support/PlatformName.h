#pragma once

#include "WimbraKit/Protocol/Records.h"

namespace WimbraKit {

/// What kind of computer a host is. The protocol knows two systems only, so Linux is told by the model name.
enum class PlatformName { mac, windows, linux };
constexpr std::array allPlatformNames{PlatformName::mac, PlatformName::windows, PlatformName::linux};

/// The model name that a Linux host reports.
constexpr std::string_view linuxModel = "Linux PC";

/// "Mac", "Windows PC" or "Linux PC".
[[nodiscard]] std::string computer(PlatformName platform);

[[nodiscard]] PlatformName platformName(HostOS os, const std::optional<std::string>& modelName);
/// Nothing when the system is unknown.
[[nodiscard]] std::optional<PlatformName> hostPlatform(std::optional<HostOS> os,
                                                       const std::optional<std::string>& modelName);
[[nodiscard]] std::optional<PlatformName> platform(const HostInfo& info);

/// "14.5" or "14.5.1".
[[nodiscard]] std::string osVersion(const HostInfo& info);

} // namespace WimbraKit

#pragma once

#include "Base/UUID.h"
#include "Platform/UserDefaults.h"

#include <functional>

/// Where each role keeps the UUID that it says hello with.
namespace WimbraKit::ClientDeviceID {

/// The viewer's keychain account, and the user-defaults key of its older copy.
constexpr std::string_view key = "clientDeviceID";
/// The host's user-defaults key.
constexpr std::string_view hostKey = "deviceID";

/// Hands the UUID in the defaults, or else a new one, to `persist`. If that answers false, the defaults keep the UUID
/// so that the next start finds the same.
[[nodiscard]] Base::UUID migrate(Platform::UserDefaults& defaults, std::string_view defaultsKey,
                                 const std::function<bool(const Base::UUID&)>& persist);

} // namespace WimbraKit::ClientDeviceID

#pragma once

#include "Base/Files.h"
#include "Platform/SystemInfo.h"

namespace Platform {

/// The name is the pretty host name, else the plain one; the model is the firmware's; the version is the kernel's.
/// Files are looked up below `root`.
[[nodiscard]] SystemInfo readSystemInfo(const Base::Path& root = "/");

} // namespace Platform

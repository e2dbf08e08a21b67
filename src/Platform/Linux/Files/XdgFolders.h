#pragma once

#include "Platform/ApplicationConfiguration.h"
#include "Platform/Folders.h"

namespace Platform {

/// The user's folders, by the XDG base-directory variables and their defaults.
[[nodiscard]] Folders xdgFolders();

/// Reads cavuno/application.json in the user's configuration folder and then the system's; for each key the first file
/// that has it wins. A damaged file is logged and passed over.
[[nodiscard]] ApplicationConfiguration loadApplicationConfiguration(const Folders& folders);

} // namespace Platform

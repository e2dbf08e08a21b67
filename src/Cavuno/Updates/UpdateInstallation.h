#pragma once

#include "Base/Files.h"
#include "Cavuno/Updates/UpdateItem.h"

// Puts a release in the place of the installed program. Any thread.
namespace Cavuno::UpdateInstallation {

/// False for a copy that belongs to the system, which is the package manager's to update.
[[nodiscard]] bool canReplace(const Base::Path& executable);

/// Replaces the program with `content` in one step, provided that this is the very file that `item` describes.
/// Otherwise it throws, with a reason that can be shown, and nothing has been written.
void install(const UpdateItem& item, Base::ByteView content, const Base::Path& executable);

} // namespace Cavuno::UpdateInstallation

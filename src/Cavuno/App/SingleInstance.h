#pragma once

#include "Platform/Folders.h"
#include "Platform/Instances.h"

namespace Cavuno {

/// Two instances would use the same node key. Answers whether this one may go on; if not, the older one has been
/// brought forward with `links`. It blocks for up to three seconds, because the older one may be on its way out.
[[nodiscard]] bool enforceSingleInstance(Platform::Instances& instances, const Platform::Folders& folders,
                                         const Platform::Instances::Links& links);

} // namespace Cavuno

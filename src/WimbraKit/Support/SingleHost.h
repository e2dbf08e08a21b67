#pragma once

#include "Base/Clock.h"

#include <functional>
#include <vector>

namespace WimbraKit::SingleHost {

using ProcessIDs = std::vector<std::int32_t>;

/// Blocks until `others` lists no process or `grace` has passed, and gives its last list.
[[nodiscard]] ProcessIDs survivors(Base::Duration grace, Base::Duration interval,
                                   const std::function<ProcessIDs()>& others);

} // namespace WimbraKit::SingleHost

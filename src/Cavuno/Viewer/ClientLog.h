#pragma once

#include "Base/Log.h"

namespace Cavuno {

/// The log categories of the viewer's model and of its session.
constexpr Base::Logger browserLog{Base::clientSubsystem, "browser"};
constexpr Base::Logger clientSessionLog{Base::clientSubsystem, "session"};

} // namespace Cavuno

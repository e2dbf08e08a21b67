#pragma once

#include "Base/Clock.h"

/// When the host gives up on a viewer that fell silent with a key or button held.
namespace WimbraKit::InputWatchdog {

constexpr Base::Duration timeout = 2500ms;
constexpr Base::Duration checkInterval = 500ms;

[[nodiscard]] constexpr bool shouldRelease(Base::Duration silentFor, bool isHolding) {
    return isHolding && silentFor > timeout;
}

} // namespace WimbraKit::InputWatchdog

#pragma once

#include "Base/Clock.h"

/// When a connection from which nothing arrives counts as lost.
namespace WimbraKit::SessionSilence {

constexpr auto localOnly = 5s;
/// Leaves a connection the time to move to a relay.
constexpr auto withRelay = 20s;

[[nodiscard]] constexpr std::chrono::seconds limit(bool isLocalOnly) {
    return isLocalOnly ? localOnly : withRelay;
}

[[nodiscard]] constexpr bool isLost(Base::Duration silentFor, bool isLocalOnly) {
    return silentFor > limit(isLocalOnly);
}

} // namespace WimbraKit::SessionSilence

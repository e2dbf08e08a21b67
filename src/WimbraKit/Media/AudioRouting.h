#pragma once

#include "WimbraKit/Protocol/Records.h"

// What an audio route asks of the host.
namespace WimbraKit {

[[nodiscard]] constexpr bool mutesMac(AudioRoute route) {
    return route == AudioRoute::iPad;
}

[[nodiscard]] constexpr bool streamsToClient(AudioRoute route) {
    return route != AudioRoute::mac;
}

} // namespace WimbraKit

#pragma once

#include "WimbraKit/Protocol/Message.h"

namespace Cavuno {

/// What a host tells about itself that is worth remembering between sessions.
using HostUpdate =
    std::variant<WimbraKit::Messages::DisplayList, WimbraKit::Messages::HostInfo, WimbraKit::Messages::Wallpaper>;

} // namespace Cavuno

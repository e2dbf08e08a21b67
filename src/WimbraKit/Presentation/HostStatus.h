#pragma once

#include <array>
#include <string>
#include <string_view>

namespace WimbraKit {

/// How a paired computer can be reached right now.
enum class HostStatus {
    /// On the viewer's local network.
    home,
    /// Over the internet, on a direct path or not connected yet.
    remote,
    /// Connected through a relay server.
    relay,
    offline,
    connecting,
};

constexpr std::array allHostStatuses{HostStatus::home, HostStatus::remote, HostStatus::relay, HostStatus::offline,
                                     HostStatus::connecting};

[[nodiscard]] std::string label(HostStatus status);
[[nodiscard]] std::string spokenLabel(HostStatus status);
[[nodiscard]] std::string_view symbol(HostStatus status);

} // namespace WimbraKit

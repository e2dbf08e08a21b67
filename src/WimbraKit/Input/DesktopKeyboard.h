#pragma once

#include "WimbraKit/Protocol/Message.h"

#include <set>

namespace WimbraKit {

/// The keys that a viewer holds on the host. It drops repeated presses and unmatched releases, and swaps Control and
/// Command for a host that is not a Mac.
class DesktopKeyboard {
public:
    explicit DesktopKeyboard(std::optional<HostOS> hostOS = std::nullopt) : hostOS(hostOS) {}

    /// No key is sent until the host has told it.
    std::optional<HostOS> hostOS;

    /// The messages for one key's change: none or one.
    [[nodiscard]] std::vector<Message> key(std::uint16_t hidUsage, bool isDown, Modifiers modifiers);
    /// The releases of all that is held, modifier keys last.
    [[nodiscard]] std::vector<Message> releaseAll();
    /// Forgets what is held without releasing it.
    void reset() { held_.clear(); }

    /// As sent, so after any swap.
    [[nodiscard]] const std::set<std::uint16_t>& held() const { return held_; }

    /// The swap alone, for a ready-made message.
    [[nodiscard]] static Message swapped(Message message, std::optional<HostOS> hostOS, std::uint16_t protocolVersion);

    bool operator==(const DesktopKeyboard&) const = default;

private:
    std::set<std::uint16_t> held_;
};

/// `key` with Control and Command exchanged, in its usage and in its modifiers.
[[nodiscard]] Messages::Key swappingControlAndCommand(Messages::Key key);

} // namespace WimbraKit

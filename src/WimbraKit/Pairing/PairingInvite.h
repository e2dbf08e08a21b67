#pragma once

#include "Base/UUID.h"

namespace WimbraKit {

/// What a pairing link or QR code carries: "glissark://pair?ticket=…&id=…&name=…&token=…".
/// Cavuno's builds for every system read and write the same links.
struct PairingInvite {
    /// The scheme that links are written with, and those that are accepted.
    static constexpr std::string_view scheme = "glissark";
    static constexpr std::array<std::string_view, 2> schemes{scheme, "cavuno"};

    std::string ticket;
    Base::UUID hostDeviceID;
    std::string hostName;
    std::string token;

    /// Nothing unless `url` is a pairing link with all four items. The ticket is not looked into.
    [[nodiscard]] static std::optional<PairingInvite> parse(std::string_view url);
    /// Judges by scheme and host alone.
    [[nodiscard]] static bool isPairLink(std::string_view url);

    [[nodiscard]] std::string url() const;

    bool operator==(const PairingInvite&) const = default;
};

} // namespace WimbraKit

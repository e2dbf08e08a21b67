#pragma once

#include "WimbraKit/Pairing/HostPin.h"
#include "WimbraKit/Pairing/PairingInvite.h"

namespace Cavuno {

/// An invite that waits for the user to compare the host's fingerprint.
struct PendingInvite {
    WimbraKit::PairingInvite invite;
    std::string fingerprint;
    /// The node that the ticket names, and the invite's host.
    WimbraKit::HostPin pin;

    /// Nothing when the invite's ticket cannot be read.
    [[nodiscard]] static std::optional<PendingInvite> make(WimbraKit::PairingInvite invite);

    bool operator==(const PendingInvite&) const = default;
};

} // namespace Cavuno

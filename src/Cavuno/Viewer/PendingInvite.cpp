/*
 * Turns an invite into what the user confirms: the ticket's node is read once, so the fingerprint
 * and the pin name the same node.
 */
#include "Cavuno/Viewer/PendingInvite.h"

#include "GlissarkNet/GlissarkNode.h"

namespace Cavuno {

std::optional<PendingInvite> PendingInvite::make(WimbraKit::PairingInvite invite) {
    try {
        // The pin comes first, because the next line moves the invite away.
        const WimbraKit::HostPin pin{GlissarkNet::GlissarkNode::nodeIDOfTicket(invite.ticket), invite.hostDeviceID};
        return PendingInvite{std::move(invite), WimbraKit::nodeFingerprint(pin.nodeID), pin};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace Cavuno

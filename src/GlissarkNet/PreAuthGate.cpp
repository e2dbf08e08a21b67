/*
 * Limits what unauthenticated peers hold, in two stages. An attempt first takes a slot for its
 * peer and one from a handshake pool; once the node ID is known, `identify` frees the handshake
 * slot and lets an approved node go without limits, while a stranger takes further slots and keeps
 * its peer slot. An approved node that came directly has its IP remembered, which gives later
 * attempts from there a separate pool. `mutex_` guards the approved IDs and remembered addresses,
 * not the slot counts.
 */
#include "GlissarkNet/PreAuthGate.h"

#include "GlissarkNet/NormalizedIP.h"

#include <algorithm>

namespace GlissarkNet {
namespace {

/// Whoever has one global IPv6 address has its whole /64, so all of that counts as one peer.
std::string peerSlotKey(const std::string& ip) {
    auto address = WimbraKit::IPAddress::parse(ip);
    // Link-local addresses keep their full text: they share one /64, so cutting them would make a
    // single peer of all devices on the link.
    if (!address || address->size() != 16 || WimbraKit::IPAddress::isLinkLocal(*address)) {
        return "peer ip " + ip;
    }
    // 2001:db8:1:2::5 and 2001:db8:1:2::9 both end up as 2001:db8:1:2::/64.
    std::fill(address->begin() + 8, address->end(), 0);
    return "peer ip " + WimbraKit::IPAddress::text(*address) + "/64";
}

} // namespace

PreAuthLimits PreAuthLimits::of(const GlissarkNetwork& network) {
    PreAuthLimits limits;
    if (network.kind() == GlissarkNetwork::Kind::ownRelays) {
        // Three relays give a limit of 4.
        limits.perPeer = static_cast<int>(network.relayURLs().size()) + 1;
    }
    return limits;
}

std::optional<PreAuthGate::Attempt> PreAuthGate::admitDirect(std::string_view socketAddress) {
    const std::string ip = normalizedIP(socketAddress);
    // A remembered address is keyed by its exact IP, so its neighbours in the same /64 neither use
    // up its peer slots nor gain its pool.
    if (isRemembered(ip)) {
        return admit("peer known " + ip, {"handshakes known", limits_.knownHandshakes}, ip);
    }
    return admit(peerSlotKey(ip), commonPool(), ip);
}

std::optional<PreAuthGate::Attempt> PreAuthGate::admitRelayed(const std::string& nodeID) {
    // This attempt carries no slots and no IP. `identify` checks the approval again, as it may
    // have been withdrawn during the handshake.
    if (isApproved(nodeID)) {
        return Attempt{};
    }
    return admit("peer relay " + nodeID, commonPool());
}

std::optional<PreAuthGate::Attempt> PreAuthGate::admitCustom(const std::string& description) {
    return admit("peer custom " + description, commonPool());
}

std::optional<SlotRelease> PreAuthGate::identify(Attempt attempt, const std::string& nodeID) {
    attempt.handshakeSlot.release();
    SlotRelease peerSlot = std::move(attempt.peerSlot);
    if (isApproved(nodeID)) {
        if (attempt.ip) {
            remember({*attempt.ip, nodeID});
        }
        return SlotRelease();
    }
    auto strangerSlots =
        slots_.acquire({{"unauthenticated", limits_.unauthenticated}, {"node " + nodeID, limits_.perNode}});
    if (!strangerSlots) {
        return std::nullopt;
    }
    // The peer slot is held along with the stranger slots, so a finished handshake does not make
    // room for another attempt from the same peer.
    return SlotRelease([strangerSlots = std::move(*strangerSlots), peerSlot = std::move(peerSlot)]() mutable {
        strangerSlots.release();
        peerSlot.release();
    });
}

std::set<std::string> PreAuthGate::approvedNodeIDs() const {
    const std::lock_guard lock(mutex_);
    return approved_;
}

void PreAuthGate::setApprovedNodeIDs(std::set<std::string> nodeIDs) {
    const std::lock_guard lock(mutex_);
    approved_ = std::move(nodeIDs);
}

std::optional<PreAuthGate::Attempt> PreAuthGate::admit(std::string peerKey, SlotCounts::Request pool,
                                                       std::optional<std::string> ip) {
    // The peer's own limit comes first, so one that has reached it takes nothing from the shared
    // pool.
    auto peerSlot = slots_.acquire({{std::move(peerKey), limits_.perPeer}});
    if (!peerSlot) {
        return std::nullopt;
    }
    auto handshakeSlot = slots_.acquire({std::move(pool)});
    if (!handshakeSlot) {
        return std::nullopt;
    }
    return Attempt{std::move(ip), std::move(*peerSlot), std::move(*handshakeSlot)};
}

bool PreAuthGate::isApproved(const std::string& nodeID) const {
    const std::lock_guard lock(mutex_);
    return approved_.contains(nodeID);
}

bool PreAuthGate::isRemembered(const std::string& ip) const {
    const std::lock_guard lock(mutex_);
    // Withdrawing an approval leaves the address in the list, so it counts only while its node is
    // approved.
    return std::ranges::any_of(approvedAddresses_, [&](const ApprovedAddress& address) {
        return address.ip == ip && approved_.contains(address.nodeID);
    });
}

void PreAuthGate::remember(ApprovedAddress address) {
    const std::lock_guard lock(mutex_);
    // Removing an equal entry first moves it to the newest end, so the one dropped at the limit is
    // the one confirmed longest ago.
    std::erase(approvedAddresses_, address);
    approvedAddresses_.push_back(std::move(address));
    if (approvedAddresses_.size() > maxApprovedAddresses) {
        approvedAddresses_.pop_front();
    }
}

} // namespace GlissarkNet

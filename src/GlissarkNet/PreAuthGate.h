#pragma once

#include "GlissarkNet/GlissarkNetwork.h"
#include "GlissarkNet/SlotCounts.h"

#include <deque>
#include <set>

namespace GlissarkNet {

/// How much peers may hold before the host has authenticated them.
struct PreAuthLimits {
    int handshakes = 16;
    /// A pool of their own for the addresses of approved devices, which strangers cannot exhaust.
    int knownHandshakes = 4;
    /// Connections of unapproved peers, past their handshake.
    int unauthenticated = 4;
    /// Attempts from one address, one IPv6 network or one relayed node.
    int perPeer = 2;
    int perNode = 1;

    /// A dialler may knock at every relay and directly, all at once.
    [[nodiscard]] static PreAuthLimits of(const GlissarkNetwork& network);
};

/// Decides which incoming attempts may go on, and counts what they hold. It knows no connection and no clock.
/// The node owns it; thread-safe.
class PreAuthGate {
public:
    static constexpr std::size_t maxApprovedAddresses = 32;

    /// What an attempt holds during its handshake.
    struct Attempt {
        /// Set for a direct attempt.
        std::optional<std::string> ip;
        SlotRelease peerSlot;
        SlotRelease handshakeSlot;
    };

    explicit PreAuthGate(PreAuthLimits limits) : limits_(limits) {}

    /// Nothing when the attempt must be refused. A direct peer must have proved that it receives at its address.
    [[nodiscard]] std::optional<Attempt> admitDirect(std::string_view socketAddress);
    [[nodiscard]] std::optional<Attempt> admitRelayed(const std::string& nodeID);
    [[nodiscard]] std::optional<Attempt> admitCustom(const std::string& description);

    /// The handshake has shown who the peer is. Gives what its connection holds until it is settled, or nothing when it
    /// must be closed.
    [[nodiscard]] std::optional<SlotRelease> identify(Attempt attempt, const std::string& nodeID);

    [[nodiscard]] std::set<std::string> approvedNodeIDs() const;
    void setApprovedNodeIDs(std::set<std::string> nodeIDs);

    [[nodiscard]] SlotCounts::Counts slots() const { return slots_.counts(); }

private:
    struct ApprovedAddress {
        std::string ip;
        std::string nodeID;

        bool operator==(const ApprovedAddress&) const = default;
    };

    [[nodiscard]] std::optional<Attempt> admit(std::string peerKey, SlotCounts::Request pool,
                                               std::optional<std::string> ip = std::nullopt);
    [[nodiscard]] SlotCounts::Request commonPool() const { return {"handshakes", limits_.handshakes}; }
    [[nodiscard]] bool isApproved(const std::string& nodeID) const;
    [[nodiscard]] bool isRemembered(const std::string& ip) const;
    void remember(ApprovedAddress address);

    const PreAuthLimits limits_;
    SlotCounts slots_;

    mutable std::mutex mutex_;
    std::set<std::string> approved_;
    /// Oldest first.
    std::deque<ApprovedAddress> approvedAddresses_;
};

} // namespace GlissarkNet

#pragma once

#include "GlissarkNet/GlissarkNetwork.h"
#include "GlissarkNet/MessageChannel.h"
#include "GlissarkNet/Subscription.h"

#include <set>

namespace GlissarkNet {

/// This program's identity on the network, as the host and the viewer use it; `GlissarkNode` is the real one.
/// Both roles share one, and every member may be called from any thread.
class Node {
public:
    virtual ~Node() = default;

    /// 64 lower-case hexadecimal digits.
    [[nodiscard]] virtual std::string nodeID() const = 0;
    [[nodiscard]] virtual const GlissarkNetwork& network() const = 0;
    /// The port of the IPv4 socket, to be advertised on the local network.
    [[nodiscard]] virtual std::optional<std::uint16_t> lanPort() const = 0;

    /// A ticket by which this node can be reached now. With relays it first waits for a home relay, however long.
    virtual Base::Task<std::string> ticket() = 0;
    /// The same, but once the wait is over it gives a ticket without a relay.
    virtual Base::Task<std::string> ticket(Base::Duration waitingAtMost) = 0;

    /// The URLs of the home relays, each time they change.
    virtual Subscription<std::vector<std::string>> homeRelays() = 0;

    /// Approved devices are spared the limits that hold strangers back.
    [[nodiscard]] virtual std::set<std::string> approvedNodeIDs() const = 0;
    virtual void setApprovedNodeIDs(std::set<std::string> nodeIDs) = 0;

    /// Accepts peers until the node is closed or the subscription goes. Each channel takes payloads of 4096 bytes at
    /// most, and is closed unless it is authenticated or held within ten seconds of the peer's arrival.
    virtual Subscription<std::shared_ptr<MessageChannel>> connections() = 0;

    /// Dials a host at the ticket's addresses and at `hints`, such as "192.168.1.20:51820". With `localOnly` it uses
    /// only those on this network. Without `onFrameLoss` the channel receives no audio or video.
    /// The caller keeps the node alive until the dial has ended or is cancelled.
    virtual Base::Task<std::shared_ptr<MessageChannel>> connect(std::string ticket, std::vector<std::string> hints,
                                                                bool localOnly, FrameLossHandler onFrameLoss) = 0;

    /// Ends every connection; the node is useless afterwards.
    virtual Base::Task<> close() = 0;
};

} // namespace GlissarkNet

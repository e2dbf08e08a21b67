#pragma once

#include "GlissarkNet/Node.h"
#include "support/Net/MemoryChannel.h"

namespace Testing {

/// The ID of a node that does not exist; it is a real public key, so it can go into tickets.
[[nodiscard]] std::string makeNodeID();

/// A node whose peers the test plays, over memory channels. For one thread.
class FakeNode final : public GlissarkNet::Node {
public:
    struct Dial {
        std::string ticket;
        std::vector<std::string> hints;
        bool localOnly = false;
        GlissarkNet::FrameLossHandler onFrameLoss;
        /// Resolve it with a channel, reject it, or leave the dial hanging.
        Base::Future<std::shared_ptr<GlissarkNet::MessageChannel>> outcome;
    };

    explicit FakeNode(GlissarkNet::GlissarkNetwork network = GlissarkNet::GlissarkNetwork::homeOnly())
        : network_(std::move(network)) {}

    std::string nodeID() const override { return id; }
    const GlissarkNet::GlissarkNetwork& network() const override { return network_; }
    std::optional<std::uint16_t> lanPort() const override { return port; }
    Base::Task<std::string> ticket() override;
    Base::Task<std::string> ticket(Base::Duration waitingAtMost) override;
    GlissarkNet::Subscription<std::vector<std::string>> homeRelays() override;
    std::set<std::string> approvedNodeIDs() const override { return approved_; }
    void setApprovedNodeIDs(std::set<std::string> nodeIDs) override { approved_ = std::move(nodeIDs); }
    GlissarkNet::Subscription<std::shared_ptr<GlissarkNet::MessageChannel>> connections() override;
    Base::Task<std::shared_ptr<GlissarkNet::MessageChannel>> connect(std::string ticket, std::vector<std::string> hints,
                                                                     bool localOnly,
                                                                     GlissarkNet::FrameLossHandler onLoss) override;
    Base::Task<> close() override;

    /// A viewer arrives: its host end comes out of `connections` once the executor runs.
    MemoryChannel::Pair accept(const std::string& viewerNodeID, GlissarkNet::FrameLossHandler onFrameLoss = {});

    /// Lets a dial succeed, against the node that its ticket names.
    static MemoryChannel::Pair answer(const Dial& dial, const std::string& viewerNodeID = {});

    /// The first relay goes into the tickets, and ends the wait for one.
    void setHomeRelays(std::vector<std::string> urls);

    std::string id = makeNodeID();
    std::optional<std::uint16_t> port = 51820;
    /// Every dial so far.
    std::vector<Dial> dials;
    /// Called with each new dial, to answer it at once.
    std::function<void(const Dial&)> onDial;

private:
    [[nodiscard]] std::string currentTicket() const;

    GlissarkNet::GlissarkNetwork network_;
    std::set<std::string> approved_;
    Base::AsyncStream<std::shared_ptr<GlissarkNet::MessageChannel>> connections_;
    std::vector<std::string> homeRelays_;
    std::vector<Base::AsyncStream<std::vector<std::string>>> relayWatchers_;
    Base::Future<> online_;
};

} // namespace Testing

#pragma once

#include "GlissarkNet/Node.h"
#include "WimbraKit/Transport/PendingValue.h"

namespace Quon {
class Endpoint;
}

namespace GlissarkNet {

class PreAuthGate;

struct DeadlineExceeded : std::runtime_error {
    DeadlineExceeded() : std::runtime_error("The operation timed out.") {}
};

/// The node on the connectivity layer: one key, one endpoint, one relay setup. The host model binds it at launch and
/// shares it with the viewer. Failures of the layer pass through as `Quon::Error`.
class GlissarkNode final : public Node {
public:
    struct NotANodeID : std::runtime_error {
        NotANodeID() : std::runtime_error("This isn’t a node ID.") {}
    };

    /// A local-only dial found no address of the host on this network.
    struct NotOnThisNetwork : std::runtime_error {
        NotOnThisNetwork() : std::runtime_error("The computer isn’t on this network.") {}
    };

    static constexpr std::string_view alpn = "glissark/0";
    static constexpr Base::Duration authenticationDeadline = 10s;

    /// Opens the sockets and returns without waiting for the network. Without a key the identity is a fresh one.
    ///
    /// Peers are admitted, and their streams read, on `executor`: give it the one on which the channels are consumed,
    /// so that a message changes thread only once. It and `interfaces` outlive the node and its channels.
    [[nodiscard]] static std::shared_ptr<GlissarkNode> bind(Base::Executor& executor,
                                                            const Platform::NetworkInterfaces& interfaces,
                                                            std::optional<Base::Bytes> secretKey,
                                                            GlissarkNetwork network);

    /// A ticket that holds nothing but the node ID, to be dialled with hints. Throws `NotANodeID` or `Quon::Error`.
    [[nodiscard]] static std::string ticketForNodeID(std::string_view nodeID);
    [[nodiscard]] static std::string nodeIDOfTicket(std::string_view ticket);
    /// The ticket with `address` as its first direct address, in place of any other at that IP: where a host that has
    /// started again was found listening. The ticket as it is when it holds the address already, or when `address` is
    /// none. It keeps the newest 16 direct addresses. Throws `Quon::Error` for a text that is not a ticket.
    [[nodiscard]] static std::string ticketWithAddress(std::string_view ticket, std::string_view address);

    /// The value or failure of `operation`, or `DeadlineExceeded` once the deadline has come. The operation is then
    /// cancelled, as it is with the caller, and `late` gets the value if there is one all the same.
    template <typename T>
    static Base::Task<T> value(Base::Instant before, typename WimbraKit::PendingValue<T>::LateHandler late,
                               Base::Task<T> operation) {
        return WimbraKit::PendingValue<T>::template before<DeadlineExceeded>(before, std::move(late),
                                                                             std::move(operation));
    }

    /// Takes over an endpoint that was bound with the options of `network`.
    GlissarkNode(Base::Executor& executor, const Platform::NetworkInterfaces& interfaces, Quon::Endpoint endpoint,
                 GlissarkNetwork network);
    ~GlissarkNode() override;

    [[nodiscard]] std::string nodeID() const override;
    [[nodiscard]] const GlissarkNetwork& network() const override { return network_; }
    [[nodiscard]] std::optional<std::uint16_t> lanPort() const override;
    Base::Task<std::string> ticket() override;
    Base::Task<std::string> ticket(Base::Duration waitingAtMost) override;
    Subscription<std::vector<std::string>> homeRelays() override;
    [[nodiscard]] std::set<std::string> approvedNodeIDs() const override;
    void setApprovedNodeIDs(std::set<std::string> nodeIDs) override;
    Subscription<std::shared_ptr<MessageChannel>> connections() override;
    Base::Task<std::shared_ptr<MessageChannel>> connect(std::string ticket, std::vector<std::string> hints,
                                                        bool localOnly, FrameLossHandler onFrameLoss) override;
    Base::Task<> close() override;

    /// Tells which pre-authentication slots are held.
    [[nodiscard]] const PreAuthGate& gate() const { return *gate_; }

private:
    Base::Executor& executor_;
    const Platform::NetworkInterfaces& interfaces_;
    const std::unique_ptr<const Quon::Endpoint> endpoint_;
    const GlissarkNetwork network_;
    const std::shared_ptr<PreAuthGate> gate_;
};

} // namespace GlissarkNet

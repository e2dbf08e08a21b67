#pragma once

#include "Base/Future.h"
#include "Cavuno/Host/HostContext.h"
#include "GlissarkNet/GlissarkNetwork.h"
#include "GlissarkNet/LANHint.h"

namespace Cavuno {

/// Puts the host on the network: binds the node, advertises it, gets its ticket and takes the connections that arrive.
class HostPresence {
public:
    using Accept = std::function<void(std::shared_ptr<GlissarkNet::MessageChannel>)>;

    explicit HostPresence(HostContext host) : host_(host), tasks_(host.services.executor) {}

    void start(Accept accept) { tasks_.spawn(serve(std::move(accept))); }
    /// Called once the node is bound, before any connection is taken: the keyring has then given the node's key.
    std::function<void()> onBound;
    /// Withdraws the advertisement and accepts no more. The node stays, as the viewer role may be using it.
    void stop();

    /// The bound node, or the latest reason why it could not be bound.
    [[nodiscard]] Base::Task<std::shared_ptr<GlissarkNet::Node>> nodeBinding() const;

    void publishApprovedDevices();
    void refreshAdvertisement();

private:
    Base::Task<> serve(Accept accept);
    /// Nothing when it failed, and then why is shown. The keychain is called off the main thread.
    [[nodiscard]] Base::Task<std::shared_ptr<GlissarkNet::Node>> bindNode();
    void failedToBind(const std::exception_ptr& reason, bool isKeyringLocked);
    [[nodiscard]] Base::Task<bool> isKeyLocked() const;
    Base::Task<> waitToBindAgain();
    void reportRejectedRelays(const GlissarkNet::GlissarkNetwork& network);
    void advertise(const GlissarkNet::Node& node);
    void advertisementFailed(const GlissarkNet::LANHint::RegistrationError& error);
    [[nodiscard]] Platform::TXTRecord txtRecord(const GlissarkNet::Node& node) const;
    Base::Task<> watchRelays(std::shared_ptr<GlissarkNet::Node> node);
    Base::Task<> makePairingTicket(std::shared_ptr<GlissarkNet::Node> node);

    HostContext host_;
    Base::Future<std::shared_ptr<GlissarkNet::Node>> binding_;
    std::exception_ptr bindingFailure_;
    /// As it was shown.
    std::string bindingError_;
    std::optional<GlissarkNet::LANHint::Advertisement> advertisement_;
    Base::TaskScope tasks_;
};

} // namespace Cavuno

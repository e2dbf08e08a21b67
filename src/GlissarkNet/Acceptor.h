#pragma once

#include "GlissarkNet/MessageChannel.h"
#include "GlissarkNet/PreAuthGate.h"
#include "Quon/Endpoint.h"

namespace GlissarkNet {

/// Takes an endpoint's incoming attempts through the gate and turns those that pass into channels. A bundle of handles:
/// each of its tasks has a copy, so none depends on the node's lifetime.
struct Acceptor {
    Quon::Endpoint endpoint;
    std::shared_ptr<PreAuthGate> gate;
    const Platform::NetworkInterfaces& interfaces;
    Base::AsyncStream<std::shared_ptr<MessageChannel>> channels;

    /// Runs until the endpoint is closed, and then finishes `channels`. It never waits for a handshake.
    static Base::Task<> run(Acceptor acceptor);
};

} // namespace GlissarkNet

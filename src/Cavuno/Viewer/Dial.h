#pragma once

#include "GlissarkNet/MessageChannel.h"
#include "WimbraKit/Session/Transport.h"

namespace Cavuno {

/// How a client session gets a connection to its host, and what it hears on the way.
struct Dial {
    struct Listener {
        /// Called before any network work.
        std::function<void(WimbraKit::Transport)> onRouteChosen;
        GlissarkNet::FrameLossHandler onFrameLoss;
    };

    struct Result {
        std::shared_ptr<GlissarkNet::MessageChannel> channel;
        WimbraKit::Transport transport = WimbraKit::Transport::lan;
        /// Only addresses on this network were allowed.
        bool localOnly = false;
    };

    /// It sets no deadline of its own.
    std::function<Base::Task<Result>(Listener)> connect;
    /// Called when the session's deadline has cut a dial short.
    std::function<void()> onUnanswered = [] {};
};

} // namespace Cavuno

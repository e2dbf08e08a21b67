#pragma once

#include "Quon/Engine/Mailbox.h"
#include "Quon/Incoming.h"
#include "Quon/Links/Link.h"
#include "Quon/Quic/Packets.h"

#include <atomic>

namespace Quon {

/// A dialler's opening packet and the way it came. Never changed once made, so any thread may read it.
struct Attempt {
    [[nodiscard]] RouteId route() const { return routeOf(opening.destination); }
    [[nodiscard]] bool isValidated() const { return opening.destinationBeforeRetry.has_value(); }

    Link link;
    OpeningPacket opening;
    IncomingAddress address;
};

/// What the handles of one attempt share. It sees to it that the attempt is answered exactly once.
class IncomingState {
public:
    IncomingState(std::shared_ptr<Mailbox> mailbox, std::shared_ptr<const Attempt> attempt)
        : mailbox(std::move(mailbox)), attempt(std::move(attempt)) {}
    ~IncomingState();

    /// Throws `Error` (`misuse`) the second time.
    void markAnswered();
    void postRefusal() const;

    const std::shared_ptr<Mailbox> mailbox;
    const std::shared_ptr<const Attempt> attempt;

private:
    std::atomic<bool> isAnswered_ = false;
};

} // namespace Quon

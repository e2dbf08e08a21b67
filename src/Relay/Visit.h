#pragma once

#include "Quon/Relaying/RelayProtocol.h"

#include <functional>
#include <map>

namespace Relay {

class Visit;

/// Who is logged in. It is all that a relay knows, and outlives the visits.
using Directory = std::map<Quon::KeyBytes, Visit*>;

/// The protocol as the relay speaks it with one node: challenge, login, and then forwarding. It has no socket.
/// Owned by the node's `Client`, on the relay's one thread.
class Visit {
public:
    struct Line {
        std::function<void(Base::ByteView frame)> send;
        /// Called when the same key logs in again, and may destroy the visit.
        std::function<void()> hangUp;
    };

    /// Sends the challenge. `binding` is what the node's login must be bound to.
    Visit(Directory& directory, Base::Bytes binding, Line line);
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
    ~Visit();

    /// Answers false when the node has broken the rules, and is to be hung up on.
    [[nodiscard]] bool receive(Base::ByteView message);
    [[nodiscard]] bool isLoggedIn() const { return key_.has_value(); }

private:
    bool take(const Quon::RelayFrame& frame);
    [[nodiscard]] bool isGenuine(const Quon::RelayFrames::Login& login) const;
    void logIn(const Quon::KeyBytes& key);

    Directory& directory_;
    const Base::Bytes binding_;
    const Line line_;
    Quon::RelayFrames::Challenge challenge_;
    std::optional<Quon::KeyBytes> key_;
};

} // namespace Relay

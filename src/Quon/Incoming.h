#pragma once

#include "Base/Task.h"
#include "Quon/Connection.h"
#include "Quon/NodeId.h"
#include "Quon/SocketAddress.h"

#include <memory>
#include <string>
#include <variant>

namespace Quon {

class IncomingState;

/// An attempt that came through a relay, from the node that logged in there with this key.
struct RelayedAddress {
    NodeId nodeId;

    bool operator==(const RelayedAddress&) const = default;
};

/// An attempt over another kind of transport. The layer itself brings none.
struct CustomAddress {
    std::string description;

    bool operator==(const CustomAddress&) const = default;
};

using IncomingAddress = std::variant<SocketAddress, RelayedAddress, CustomAddress>;

/// A dialler's first packet, for which no handshake has been started yet.
///
/// A handle: cheap to copy and usable from any thread. Answer it once, with `retry`, `refuse` or `accept`; a second
/// answer throws `Error` (`misuse`), and an attempt that is dropped unanswered is refused.
class Incoming {
public:
    explicit Incoming(std::shared_ptr<IncomingState> state) : state_(std::move(state)) {}

    [[nodiscard]] IncomingAddress remoteAddress() const;
    /// Whether the dialler has shown, by answering a retry, that it receives at its address.
    [[nodiscard]] bool isRemoteAddressValidated() const;

    /// Asks the dialler to come again with proof of its address. Throws `Error` (`misuse`) when it already has.
    void retry() const;
    void refuse() const;
    /// Runs the handshake, for 15 seconds at most. Cancelling gives it up. Throws `Error`.
    Base::Task<Connection> accept() const;

private:
    std::shared_ptr<IncomingState> state_;
};

} // namespace Quon

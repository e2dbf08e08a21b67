#pragma once

#include "Base/Bytes.h"
#include "Base/Function.h"
#include "Base/Task.h"
#include "Quon/Connection.h"
#include "Quon/EndpointAddress.h"
#include "Quon/EndpointOptions.h"
#include "Quon/Incoming.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quon {

class EndpointState;
class NetworkThread;

/// A dial that has been announced to the endpoint and has not begun its handshake.
class PendingConnection {
public:
    /// Runs the handshake, like `Endpoint::connect`.
    Base::Task<Connection> connection() const;

private:
    friend class Endpoint;
    PendingConnection(std::shared_ptr<EndpointState> endpoint, EndpointAddress address, Base::Bytes alpn);

    std::shared_ptr<EndpointState> endpoint_;
    EndpointAddress address_;
    Base::Bytes alpn_;
};

/// One identity on the network: it dials other endpoints and takes their attempts, on a thread of its own.
///
/// A handle: cheap to copy and usable from any thread. The endpoint closes when the last copy is gone. Tasks may
/// outlive the handle, resume on the awaiting task's executor and can be cancelled.
class Endpoint {
public:
    /// Gets the URLs of the home relays, usually on the network thread. It must not block or throw.
    using HomeRelayCallback = std::function<void(const std::vector<std::string>&)>;

    /// Opens the sockets, in the calling thread's network namespace, and returns without waiting for the network.
    /// Throws `Error` (`invalidKey`, `system`).
    static Endpoint bind(const EndpointOptions& options);

    [[nodiscard]] NodeId nodeId() const;
    /// How this endpoint can be reached now. Loopback addresses are listed only when there is no other.
    [[nodiscard]] EndpointAddress address() const;
    /// The local addresses of the sockets, IPv4 first: "0.0.0.0:port" and "[::]:port" unless the options chose.
    [[nodiscard]] std::vector<SocketAddress> boundSockets() const;

    /// Returns once the endpoint has a home relay, or is closed. Without relays that is only the latter.
    Base::Task<> online() const;
    /// Calls back whenever the list of home relays changes, and at the start when it is not empty.
    /// Releasing the hold, on any thread, stops the watch: no further call begins after that.
    Base::Hold watchHomeRelay(HomeRelayCallback callback) const;

    /// The next attempt of a dialler, or nothing once the endpoint is closed. The queue is bounded; when attempts
    /// from unproved addresses fill their share of it, the endpoint answers further ones with a retry by itself.
    Base::Task<std::optional<Incoming>> acceptNext() const;

    /// Tries every direct address and the relay at once, and returns when both sides have accepted each other's key.
    /// Without a relay the connection keeps to the given addresses and those the peer turns out to send from.
    /// Gives up after 15 seconds, or when cancelled. Throws `Error`.
    Base::Task<Connection> connect(EndpointAddress address, Base::Bytes alpn) const;
    /// Returns at once. Even when the result is dropped, dials of that node through a relay try this address's relay
    /// too for the next minute. Throws `Error` (`noRoute`, `closedLocally`).
    PendingConnection connectPending(EndpointAddress address, Base::Bytes alpn) const;

    /// Closes every connection with code 0, gives a mapped port back and releases the sockets.
    Base::Task<> close() const;

private:
    explicit Endpoint(std::shared_ptr<NetworkThread> thread);

    std::shared_ptr<NetworkThread> thread_;
};

} // namespace Quon

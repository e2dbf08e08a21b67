#pragma once

#include "Quon/Io/Reactor.h"
#include "Quon/Relaying/RelayProtocol.h"

namespace Quon {

/// Learns from the home relay at which addresses the outside world sees our sockets, and keeps asking so that the
/// router keeps them. Owned by the `Network`, on the network thread.
class Mirror {
public:
    using Sender = std::function<void(const SocketAddress&, Base::ByteView)>;

    Mirror(Reactor& reactor, Sender send, std::function<void()> onChange);

    /// Asks the first of these addresses in each family. What is known stays until the answer differs or fails to come.
    void lookInto(const std::vector<SocketAddress>& relayAddresses);
    void receive(const Reflection& reflection);

    [[nodiscard]] std::vector<SocketAddress> addresses() const;

private:
    struct View {
        SocketAddress::Family family;
        std::optional<SocketAddress> relay = {};
        ReflectionId id = {};
        bool isAwaited = false;
        std::optional<SocketAddress> seen = {};
    };

    void beginRound();
    void ask();
    void setSeen(View& view, std::optional<SocketAddress> address);

    Sender send_;
    std::function<void()> onChange_;
    std::array<View, 2> views_{{{SocketAddress::Family::v4}, {SocketAddress::Family::v6}}};
    int triesLeft_ = 0;
    Timer roundTimer_;
    Timer repeatTimer_;
};

} // namespace Quon

#pragma once

#include "Quon/Relaying/TlsContext.h"
#include "Relay/Door.h"
#include "Relay/Settings.h"
#include "Relay/Visit.h"

#include <list>

namespace Relay {

/// The relay: admits connections within its limits, and gives each a `Visit`. Used on its reactor's thread.
class Server {
public:
    /// Listens at once. Throws `std::runtime_error` when an address or a file cannot be used.
    Server(Quon::Reactor& reactor, Settings settings);
    ~Server();

    [[nodiscard]] std::vector<Quon::SocketAddress> addresses() const;

private:
    class Client;

    void admit(Base::FileDescriptor connection, const Quon::SocketAddress& remote);
    void remove(const Client& client);

    Quon::Reactor& reactor_;
    const Settings settings_;
    std::optional<Quon::TlsContext> tls_;
    Directory directory_;
    std::map<const Client*, std::unique_ptr<Client>> clients_;
    std::map<Quon::SocketAddress, std::size_t> countsByOrigin_;
    Quon::Time lastComplaint_ = {};
    std::list<Door> doors_;
};

} // namespace Relay

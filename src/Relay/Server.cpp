#include "Relay/Server.h"

#include "Base/Log.h"
#include "Quon/Relaying/WebSocket.h"

namespace Relay {
namespace {

constexpr Base::Logger logger{"llc.hollbet.wimbra.relay", "server"};

/// Whoever has one IPv6 address has its whole /64 network.
Quon::SocketAddress originOf(const Quon::SocketAddress& remote) {
    Quon::SocketAddress origin = remote.withPort(0);
    std::fill(origin.ip.begin() + 8, origin.ip.end(), 0);
    return origin;
}

} // namespace

/// One connection, from its acceptance on.
class Server::Client final : Quon::WebSocket::Listener {
public:
    Client(Server& server, Base::FileDescriptor connection, const Quon::SocketAddress& origin)
        : origin(origin),
          server_(server),
          socket_(server.reactor_, *this, std::move(connection), server.tls_),
          loginDeadline_(server.reactor_, [this] { closed("it did not log in"); }) {
        loginDeadline_.setAfter(server.settings_.loginTimeLimit);
    }

    const Quon::SocketAddress origin;

private:
    void opened() override {
        const std::string arrivedAt = socket_.localAddress().value_or(Quon::SocketAddress{}).text();
        visit_.emplace(server_.directory_, socket_.loginBinding(server_.settings_.plainAuthority.value_or(arrivedAt)),
                       Visit::Line{.send = [this](Base::ByteView frame) { socket_.send(frame); },
                                   .hangUp = [this] { closed("its key has logged in again"); }});
    }

    void received(Base::ByteView message) override {
        if (!visit_->receive(message)) {
            closed("it broke the protocol or failed to prove its key");
        } else if (visit_->isLoggedIn()) {
            loginDeadline_.cancel();
        }
    }

    void closed(const std::string& reason) override {
        logger.debug("a connection ends: {}", reason);
        server_.remove(*this);
    }

    Server& server_;
    Quon::WebSocket socket_;
    std::optional<Visit> visit_;
    Quon::Timer loginDeadline_;
};

Server::Server(Quon::Reactor& reactor, Settings settings) : reactor_(reactor), settings_(std::move(settings)) {
    if (!settings_.certificateFile.empty()) {
        tls_ = Quon::TlsContext::forRelay(settings_.certificateFile, settings_.keyFile);
    }
    for (const Quon::SocketAddress& address : settings_.listenAddresses) {
        doors_.emplace_back(reactor, address, std::bind_front(&Server::admit, this));
    }
}

Server::~Server() = default;

std::vector<Quon::SocketAddress> Server::addresses() const {
    std::vector<Quon::SocketAddress> addresses;
    for (const Door& door : doors_) {
        addresses.push_back(door.address());
    }
    return addresses;
}

void Server::admit(Base::FileDescriptor connection, const Quon::SocketAddress& remote) {
    if (clients_.size() >= settings_.maxConnections) {
        if (const Quon::Time now = Quon::Clock::now(); now - lastComplaint_ > 1min) {
            lastComplaint_ = now;
            logger.warning("turning nodes away: all {} connections are in use", clients_.size());
        }
        return;
    }
    const Quon::SocketAddress origin = originOf(remote);
    if (std::size_t& count = countsByOrigin_[origin]; count < settings_.maxConnectionsPerAddress) {
        ++count;
        auto client = std::make_unique<Client>(*this, std::move(connection), origin);
        clients_[client.get()].swap(client);
    }
}

void Server::remove(const Client& client) {
    if (--countsByOrigin_[client.origin] == 0) {
        countsByOrigin_.erase(client.origin);
    }
    clients_.erase(&client);
}

} // namespace Relay

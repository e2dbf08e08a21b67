#include "Quon/Links/Network.h"

#include "Base/Log.h"
#include "Quon/Error.h"

#include <algorithm>

namespace Quon {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "network"};

// Tickets have to fit a QR code.
constexpr std::size_t largestLocalAddressCount = 8;

} // namespace

Network::Network(Reactor& reactor, const EndpointOptions& options, const SecretKey&, Listener& listener)
    : listener_(listener),
      relayUrls_(options.relayMode.value_or(RelayMode::disabled()).urls),
      interfaces_(reactor, [this] { listener_.addressChanged(); }) {
    bind(reactor, options.bindAddress.value_or(SocketAddress{}));
    if (!options.bindAddress) {
        try {
            bind(reactor, {.family = SocketAddress::Family::v6});
        } catch (const Error& error) {
            logger.info("going without IPv6: {}", error.what());
        }
    }
}

void Network::bind(Reactor& reactor, const SocketAddress& address) {
    sockets_.emplace_back(reactor, address, [this](const UdpRoute& route, Base::ByteView packet) {
        listener_.packetReceived(route, packet);
    });
}

void Network::send(const Link& link, Base::ByteView packet) {
    if (const auto* route = std::get_if<UdpRoute>(&link)) {
        for (UdpSocket& socket : sockets_) {
            if (socket.address().family == route->remote.family) {
                socket.send(*route, packet);
            }
        }
    }
}

void Network::drain(Base::Job done) {
    done();
}

std::optional<Link> Network::linkTo(const SocketAddress& address) const {
    const bool hasSocket = std::any_of(sockets_.begin(), sockets_.end(), [&](const UdpSocket& socket) {
        return socket.address().family == address.family;
    });
    return hasSocket && address.isUnicast() ? std::optional<Link>(UdpRoute{address}) : std::nullopt;
}

std::optional<Link> Network::linkThrough(const std::string&, const NodeId&) const {
    return std::nullopt;
}

PathSnapshot Network::describe(const Link& link, bool isSelected) const {
    if (const auto* route = std::get_if<UdpRoute>(&link)) {
        return {.isSelected = isSelected, .remoteAddress = route->remote.text(), .isIp = true};
    }
    const RelayUrl& url = relayUrls_[std::get<RelayRoute>(link).relay];
    return {.isSelected = isSelected, .remoteAddress = url.text(), .isRelay = true};
}

std::vector<SocketAddress> Network::boundSockets() const {
    std::vector<SocketAddress> addresses;
    for (const UdpSocket& socket : sockets_) {
        addresses.push_back(socket.address());
    }
    return addresses;
}

std::vector<SocketAddress> Network::localAddresses() const {
    std::vector<SocketAddress> addresses;
    for (const SocketAddress& bound : boundSockets()) {
        if (!bound.isUnspecified()) {
            return {bound};
        }
        for (const SocketAddress& address : interfaces_.addresses()) {
            // A link-local IPv6 address is of no use without the zone that it has on the other computer.
            if (address.family == bound.family && address.zone == 0) {
                addresses.push_back(address.withPort(bound.port));
            }
        }
    }
    const auto isLoopback = std::mem_fn(&SocketAddress::isLoopback);
    if (!std::all_of(addresses.begin(), addresses.end(), isLoopback)) {
        std::erase_if(addresses, isLoopback);
    }
    addresses.resize(std::min(addresses.size(), largestLocalAddressCount));
    return addresses;
}

std::vector<SocketAddress> Network::directAddresses() const {
    return localAddresses();
}

std::optional<std::string> Network::homeRelay() const {
    return std::nullopt;
}

} // namespace Quon

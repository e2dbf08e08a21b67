#include "Quon/Links/Network.h"

#include "Base/Log.h"
#include "Quon/Error.h"

#include <algorithm>

namespace Quon {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "network"};

// Tickets have to fit a QR code.
constexpr std::size_t largestLocalAddressCount = 8;
// For the last words of closing connections to get through to a relay.
constexpr auto drainTimeLimit = 300ms;

} // namespace

Network::Network(Reactor& reactor, const EndpointOptions& options, const SecretKey& key, Listener& listener)
    : reactor_(reactor),
      listener_(listener),
      mapsPort_(options.portMapping.value_or(true)),
      interfaces_(reactor, [this] { interfacesChanged(); }),
      relays_(reactor, options.relayMode.value_or(RelayMode::disabled()).urls, key,
              {.received = std::bind_front(&Listener::packetReceived, &listener),
               .homeChanged = [this] { homeRelayChanged(); }}),
      mirror_(
          reactor, [this](const SocketAddress& relay, Base::ByteView packet) { send(UdpRoute{relay}, packet); },
          [this] { reflectionChanged(); }),
      drainTimer_(reactor, [this] { finishDrainingIfDone(); }) {
    bind(options.bindAddress.value_or(SocketAddress{}));
    if (!options.bindAddress) {
        try {
            bind({.family = SocketAddress::Family::v6});
        } catch (const Error& error) {
            logger.info("going without IPv6: {}", error.what());
        }
    }
}

void Network::bind(const SocketAddress& address) {
    sockets_.emplace_back(reactor_, address, std::bind_front(&Network::receive, this));
}

void Network::receive(const UdpRoute& route, Base::ByteView packet) {
    if (const auto reflection = decodeReflection(packet)) {
        mirror_.receive(*reflection);
    } else {
        listener_.packetReceived(route, packet);
    }
}

void Network::send(const Link& link, Base::ByteView packet) {
    const auto* route = std::get_if<UdpRoute>(&link);
    if (route == nullptr) {
        relays_.send(std::get<RelayRoute>(link), packet);
        return;
    }
    for (UdpSocket& socket : sockets_) {
        if (socket.address().family == route->remote.family) {
            socket.send(*route, packet);
        }
    }
}

void Network::drain(Base::Job done) {
    onDrained_ = std::move(done);
    drainDeadline_ = Clock::now() + drainTimeLimit;
    finishDrainingIfDone();
}

void Network::finishDrainingIfDone() {
    if (relays_.hasSentAll() || Clock::now() >= drainDeadline_) {
        onDrained_();
    } else {
        drainTimer_.setAfter(1ms);
    }
}

void Network::interfacesChanged() {
    relays_.interfacesChanged(interfaces_.addresses());
    if (portMapper_) {
        portMapper_->refresh();
    }
    homeRelayChanged();
}

void Network::homeRelayChanged() {
    if (relays_.home()) {
        mirror_.lookInto(relays_.homeAddresses());
    }
    listener_.addressChanged();
}

void Network::reflectionChanged() {
    const std::vector<SocketAddress>& own = interfaces_.addresses();
    const auto isTranslated = [&](const SocketAddress& seen) {
        return seen.family == SocketAddress::Family::v4 &&
               std::find(own.begin(), own.end(), seen.withPort(0)) == own.end();
    };
    const std::vector<SocketAddress> seen = mirror_.addresses();
    if (portMapper_) {
        portMapper_->refresh(); // The router may have restarted, or been given another address.
    } else if (mapsPort_ && std::any_of(seen.begin(), seen.end(), isTranslated)) {
        portMapper_.emplace(reactor_, sockets_.front().address().port, [this](std::optional<SocketAddress> address) {
            mappedAddress_ = address;
            listener_.addressChanged();
        });
    }
    listener_.addressChanged();
}

std::optional<Link> Network::linkTo(const SocketAddress& address) const {
    const bool hasSocket = std::any_of(sockets_.begin(), sockets_.end(), [&](const UdpSocket& socket) {
        return socket.address().family == address.family;
    });
    return hasSocket && address.isUnicast() ? std::optional<Link>(UdpRoute{address}) : std::nullopt;
}

std::optional<Link> Network::linkThrough(const std::string& relayUrl, const NodeId& peer) const {
    const auto url = RelayUrl::parse(relayUrl);
    const auto index = url ? relays_.indexOf(*url) : std::nullopt;
    return index ? std::optional<Link>(RelayRoute{*index, peer.bytes()}) : std::nullopt;
}

PathSnapshot Network::describe(const Link& link, bool isSelected) const {
    if (const auto* route = std::get_if<UdpRoute>(&link)) {
        return {.isSelected = isSelected, .remoteAddress = route->remote.text(), .isIp = true};
    }
    const RelayUrl& url = relays_.url(std::get<RelayRoute>(link).relay);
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
    std::vector<SocketAddress> addresses = localAddresses();
    std::vector<SocketAddress> outside = mirror_.addresses();
    if (mappedAddress_) {
        outside.push_back(*mappedAddress_);
    }
    for (const SocketAddress& address : outside) {
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

std::optional<std::string> Network::homeRelay() const {
    const auto home = relays_.home();
    return home ? std::optional(relays_.url(*home).text()) : std::nullopt;
}

} // namespace Quon

#include "Quon/Engine/Engine.h"

#include <algorithm>

namespace Quon {
namespace {

constexpr auto relayMemory = 1min;

std::optional<RouteId> routeOfPacket(Base::ByteView packet) {
    if (const auto route = ProbeCipher::routeOf(packet)) {
        return route;
    }
    const auto destination = destinationOf(packet);
    return destination ? std::optional(routeOf(*destination)) : std::nullopt;
}

} // namespace

Engine::Engine(std::shared_ptr<EndpointState> state, const EndpointOptions& options, const SecretKey& key)
    : state_(std::move(state)),
      alpns_(options.alpns),
      identity_(key.nodeId(), key),
      network_(reactor_, options, key, *this),
      reception_(network_),
      surroundings_{reactor_, network_, identity_,
                    [this](const ConnectionDriver& driver) {
                        std::erase_if(routes_, [&](const auto& entry) { return entry.second.get() == &driver; });
                    },
                    [this](const ConnectionDriver& driver, RouteId route) {
                        const auto entry = std::ranges::find_if(
                            routes_, [&](const auto& each) { return each.second.get() == &driver; });
                        if (entry != routes_.end()) {
                            routes_.emplace(route, entry->second);
                        }
                    }} {
    state_->update([this](EndpointData& data) { data.boundSockets = network_.boundSockets(); });
    addressChanged();
    state_->mailbox->open(*this);
}

void Engine::shutDown() {
    isShutDown_ = true;
    for (const auto& [route, driver] : routes_) {
        driver->abandon(endpointClosed());
    }
    const auto unanswered = state_->update([](EndpointData& data) {
        data.isClosed = true;
        return std::exchange(data.attempts, {});
    });
    state_->setAddress(std::nullopt, {});
    network_.drain([this] { reactor_.stop(); });
}

void Engine::packetReceived(const Link& link, Base::ByteView packet) {
    const auto route = isShutDown_ ? std::nullopt : routeOfPacket(packet);
    if (!route) {
        return;
    }
    if (const auto entry = routes_.find(*route); entry != routes_.end()) {
        entry->second->receive(link, packet);
    } else if (auto attempt = reception_.admit(link, packet)) {
        const Incoming incoming(std::make_shared<IncomingState>(state_->mailbox, std::move(attempt)));
        state_->update([&](EndpointData& data) { data.attempts.push_back(incoming); });
    }
}

void Engine::addressChanged() {
    if (!isShutDown_) {
        state_->setAddress(network_.homeRelay(), network_.directAddresses());
    }
}

void Engine::accept(const Attempt& attempt, const std::shared_ptr<ConnectionState>& state) {
    try {
        if (!reception_.accept(attempt)) {
            throw Error(Error::Kind::refused, "the same dial has been accepted over another path");
        }
        const auto driver = std::make_shared<ConnectionDriver>(surroundings_, state, false);
        routes_.emplace(driver->accept(attempt.link, attempt.opening, alpns_), driver);
        routes_.emplace(attempt.route(), driver);
    } catch (const Error& cause) {
        state->end(cause);
    }
}

void Engine::connect(const EndpointAddress& address, const Base::Bytes& alpn,
                     const std::shared_ptr<ConnectionState>& state) {
    try {
        std::vector<Link> links = linksTo(address);
        if (links.empty()) {
            throw Error(Error::Kind::noRoute, "no address or relay is known by which the peer can be reached");
        }
        const auto driver = std::make_shared<ConnectionDriver>(surroundings_, state, true);
        routes_.emplace(driver->dial(address.nodeId, alpn, std::move(links)), driver);
    } catch (const Error& cause) {
        state->end(cause);
    }
}

void Engine::rememberRelay(const EndpointAddress& address) {
    const auto link = address.relayUrl ? network_.linkThrough(*address.relayUrl, address.nodeId) : std::nullopt;
    if (!link) {
        return;
    }
    const Time now = Clock::now();
    const auto& route = std::get<RelayRoute>(*link);
    std::erase_if(rememberedRelays_,
                  [&](const RememberedRelay& relay) { return relay.expiry <= now || relay.route == route; });
    rememberedRelays_.push_back({route, now + relayMemory});
}

std::vector<Link> Engine::linksTo(const EndpointAddress& address) {
    std::vector<Link> links;
    const auto add = [&](const std::optional<Link>& link) {
        if (link && std::find(links.begin(), links.end(), *link) == links.end()) {
            links.push_back(*link);
        }
    };
    for (const SocketAddress& direct : address.directAddresses) {
        add(network_.linkTo(direct));
    }
    if (address.relayUrl) {
        add(network_.linkThrough(*address.relayUrl, address.nodeId));
        for (const RememberedRelay& relay : rememberedRelays_) {
            if (relay.route.peer == address.nodeId.bytes() && relay.expiry > Clock::now()) {
                add(relay.route);
            }
        }
    }
    return links;
}

} // namespace Quon

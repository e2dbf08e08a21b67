#include "Quon/Engine/Reception.h"

#include "Quon/Wire.h"

namespace Quon {
namespace {

// Unproved, proved and relayed attempts each have this many places, so a flood of one kind shuts out no other.
constexpr std::size_t placesPerKind = 64;
constexpr std::size_t placesPerSender = 8;

/// What a retry token is bound to.
Base::Bytes originOf(const Link& link) {
    Base::Bytes origin;
    if (const auto* route = std::get_if<UdpRoute>(&link)) {
        appendAddress(origin, route->remote);
    } else {
        Base::append(origin, std::get<RelayRoute>(link).peer);
    }
    return origin;
}

/// The same for every port of a computer.
Base::Bytes senderOf(const Link& link) {
    const auto* route = std::get_if<UdpRoute>(&link);
    return originOf(route != nullptr ? UdpRoute{route->remote.withPort(0)} : link);
}

std::optional<IncomingAddress> addressOf(const Link& link) {
    if (const auto* route = std::get_if<UdpRoute>(&link)) {
        return route->remote;
    }
    try {
        return RelayedAddress{NodeId::fromBytes(std::get<RelayRoute>(link).peer)};
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<const Attempt> Reception::admit(const Link& link, Base::ByteView packet) {
    auto opening = OpeningPacket::parse(packet);
    const auto isRepeat = [&](const Entry& entry) {
        return entry.attempt->link == link && entry.attempt->route() == routeOf(opening->destination);
    };
    if (!opening || std::any_of(waiting_.begin(), waiting_.end(), isRepeat)) {
        return nullptr;
    }
    if (!opening->token.empty()) {
        opening->destinationBeforeRetry = tokens_.verify(*opening, originOf(link), Clock::now());
        if (!opening->destinationBeforeRetry) {
            network_.send(link, opening->refusal(NGTCP2_INVALID_TOKEN));
            return nullptr;
        }
    }
    const bool isValidated = opening->destinationBeforeRetry.has_value();
    if (!hasRoomFor(link, isValidated)) {
        if (!isValidated && isDirect(link)) {
            sendRetry(link, *opening);
        }
        return nullptr;
    }
    const auto address = addressOf(link);
    if (!address) {
        return nullptr;
    }
    auto attempt = std::make_shared<const Attempt>(link, std::move(*opening), *address);
    waiting_.push_back({attempt, senderOf(link)});
    return attempt;
}

bool Reception::hasRoomFor(const Link& link, bool isValidated) const {
    const Base::Bytes sender = senderOf(link);
    std::size_t ofKind = 0;
    std::size_t ofSender = 0;
    for (const Entry& entry : waiting_) {
        if (isDirect(entry.attempt->link) == isDirect(link) && entry.attempt->isValidated() == isValidated) {
            ++ofKind;
            ofSender += entry.sender == sender ? 1 : 0;
        }
    }
    return ofKind < placesPerKind && ofSender < placesPerSender;
}

void Reception::retry(const Attempt& attempt) {
    if (remove(attempt)) {
        sendRetry(attempt.link, attempt.opening);
    }
}

void Reception::sendRetry(const Link& link, const OpeningPacket& opening) {
    network_.send(link, tokens_.retry(opening, originOf(link), Clock::now()));
}

void Reception::refuse(const Attempt& attempt) {
    const auto isSameDial = [&](const Entry& entry) { return entry.attempt->route() == attempt.route(); };
    // A refusal ends the whole dial, which may yet be accepted over another link.
    if (remove(attempt) && std::none_of(waiting_.begin(), waiting_.end(), isSameDial)) {
        network_.send(attempt.link, attempt.opening.refusal());
    }
}

bool Reception::accept(const Attempt& attempt) {
    const bool isWaiting = remove(attempt);
    for (Entry& entry : waiting_) {
        entry.isAcceptedElsewhere |= entry.attempt->route() == attempt.route();
    }
    return isWaiting;
}

bool Reception::remove(const Attempt& attempt) {
    const auto entry = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Entry& other) { return other.attempt.get() == &attempt; });
    const bool isWaiting = !entry->isAcceptedElsewhere;
    waiting_.erase(entry);
    return isWaiting;
}

} // namespace Quon

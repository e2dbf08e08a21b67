#include "Quon/Links/Probe.h"

#include "Quon/Wire.h"

namespace Quon {
namespace {

enum class Type : std::uint8_t { ping = 1, pong = 2, addressOffer = 3 };

Base::Bytes encodeEcho(Type type, std::uint64_t nonce, std::uint64_t sentAt) {
    Base::Bytes bytes{static_cast<std::uint8_t>(type)};
    appendInteger(bytes, nonce);
    appendInteger(bytes, sentAt);
    return bytes;
}

Base::Bytes encode(const Ping& ping) {
    Base::Bytes bytes = encodeEcho(Type::ping, ping.nonce, ping.sentAt);
    bytes.push_back(ping.isSelected ? 1 : 0);
    return bytes;
}

Base::Bytes encode(const Pong& pong) {
    return encodeEcho(Type::pong, pong.nonce, pong.sentAt);
}

Base::Bytes encode(const AddressOffer& offer) {
    const std::size_t count = std::min(offer.addresses.size(), AddressOffer::largestCount);
    Base::Bytes bytes{static_cast<std::uint8_t>(Type::addressOffer), static_cast<std::uint8_t>(count)};
    for (const SocketAddress& address : std::span(offer.addresses).first(count)) {
        appendAddress(bytes, address);
    }
    return bytes;
}

std::optional<Probe> decodeOffer(WireReader& reader) {
    const auto count = reader.integer<std::uint8_t>();
    if (count > AddressOffer::largestCount) {
        return std::nullopt;
    }
    AddressOffer offer;
    while (offer.addresses.size() < count) {
        offer.addresses.push_back(reader.address());
    }
    return offer;
}

} // namespace

Base::Bytes encodeProbe(const Probe& probe) {
    return std::visit([](const auto& message) { return encode(message); }, probe);
}

std::optional<Probe> decodeProbe(Base::ByteView bytes) {
    WireReader reader(bytes);
    const auto number = [&] { return reader.integer<std::uint64_t>(); };
    std::optional<Probe> probe;
    switch (static_cast<Type>(reader.integer<std::uint8_t>())) {
    case Type::ping: probe = Ping{number(), number(), reader.integer<std::uint8_t>() != 0}; break;
    case Type::pong: probe = Pong{number(), number()}; break;
    case Type::addressOffer: probe = decodeOffer(reader); break;
    }
    // Bytes that follow are left for later versions to use.
    return reader.hasFailed() ? std::nullopt : probe;
}

} // namespace Quon

#include "Quon/EndpointTicket.h"

#include "Quon/Error.h"
#include "Quon/Wire.h"

// After the prefix, in URL-safe Base64: the version, the node ID, the length and text of the relay URL (length 0 for
// none), and the count and list of direct addresses.
namespace Quon {
namespace {

constexpr std::string_view prefix = "quon";
constexpr std::uint8_t version = 1;
constexpr std::size_t largestCount = 255;

[[noreturn]] void reject(const std::string& reason) {
    throw Error(Error::Kind::invalidTicket, reason);
}

NodeId nodeIdOfTicket(Base::ByteView bytes) {
    try {
        return NodeId::fromBytes(bytes);
    } catch (const Error& error) {
        reject(error.what());
    }
}

} // namespace

EndpointTicket::EndpointTicket(EndpointAddress address) : address_(std::move(address)) {
    if (address_.relayUrl && (address_.relayUrl->empty() || address_.relayUrl->size() > largestCount)) {
        reject("the relay URL does not fit a ticket");
    }
    if (address_.directAddresses.size() > largestCount) {
        reject("too many addresses for a ticket");
    }
}

EndpointTicket EndpointTicket::fromText(std::string_view text) {
    const auto bytes =
        text.starts_with(prefix) ? Base::fromBase64(text.substr(prefix.size()), Base::Base64::url) : std::nullopt;
    if (!bytes || bytes->empty()) {
        reject("the text is not a ticket");
    }
    WireReader reader(*bytes);
    if (reader.integer<std::uint8_t>() != version) {
        reject("the ticket is of an unknown version");
    }
    EndpointAddress address{nodeIdOfTicket(reader.bytes(sizeof(KeyBytes)))};
    if (const Base::ByteView url = reader.bytes(reader.integer<std::uint8_t>()); !url.empty()) {
        address.relayUrl = Base::asText(url);
    }
    for (auto left = reader.integer<std::uint8_t>(); left > 0; --left) {
        address.directAddresses.push_back(reader.address());
    }

    EndpointTicket ticket(std::move(address));
    if (!reader.isComplete() || ticket.text() != text) {
        reject("the ticket is damaged or incomplete");
    }
    return ticket;
}

std::string EndpointTicket::text() const {
    const std::string url = address_.relayUrl.value_or("");
    Base::Bytes bytes{version};
    Base::append(bytes, address_.nodeId.bytes());
    bytes.push_back(static_cast<std::uint8_t>(url.size()));
    Base::append(bytes, Base::asBytes(url));
    bytes.push_back(static_cast<std::uint8_t>(address_.directAddresses.size()));
    for (const SocketAddress& direct : address_.directAddresses) {
        appendAddress(bytes, direct);
    }
    return std::string(prefix) + Base::toBase64(bytes, Base::Base64::url);
}

} // namespace Quon

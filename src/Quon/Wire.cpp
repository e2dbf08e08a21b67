#include "Quon/Wire.h"

namespace Quon {
namespace {

using Family = SocketAddress::Family;

std::size_t ipSize(Family family) {
    return family == Family::v4 ? 4 : 16;
}

bool hasZone(const SocketAddress& address) {
    return address.family == Family::v6 && address.isLinkLocal();
}

} // namespace

void appendAddress(Base::Bytes& bytes, const SocketAddress& address) {
    bytes.push_back(static_cast<std::uint8_t>(address.family));
    Base::append(bytes, Base::ByteView(address.ip).first(ipSize(address.family)));
    appendInteger(bytes, address.port);
    if (hasZone(address)) {
        appendInteger(bytes, address.zone);
    }
}

Base::ByteView WireReader::bytes(std::size_t count) {
    if (hasFailed_ || count > rest_.size()) {
        hasFailed_ = true;
        return {};
    }
    const Base::ByteView result = rest_.first(count);
    rest_ = rest_.subspan(count);
    return result;
}

SocketAddress WireReader::address() {
    const auto family = static_cast<Family>(integer<std::uint8_t>());
    if (family != Family::v4 && family != Family::v6) {
        hasFailed_ = true;
        return {};
    }
    SocketAddress address{.family = family};
    const Base::ByteView ip = bytes(ipSize(family));
    std::copy(ip.begin(), ip.end(), address.ip.begin());
    address.port = integer<std::uint16_t>();
    if (hasZone(address)) {
        address.zone = integer<std::uint32_t>();
    }
    return address;
}

} // namespace Quon

#include "WimbraKit/Transport/IPAddress.h"

#include <arpa/inet.h>

namespace WimbraKit::IPAddress {

std::string_view hostPart(std::string_view socketAddress) {
    const std::size_t bracket = socketAddress.find(']');
    if (socketAddress.starts_with('[') && bracket != std::string_view::npos) {
        return socketAddress.substr(1, bracket - 1);
    }
    return socketAddress.substr(0, socketAddress.rfind(':'));
}

std::optional<Base::Bytes> parse(std::string_view text) {
    const std::string withoutZone(text.substr(0, text.find('%')));
    if (Base::Bytes v4(4); inet_pton(AF_INET, withoutZone.c_str(), v4.data()) == 1) {
        return v4;
    }
    if (in6_addr v6{}; inet_pton(AF_INET6, withoutZone.c_str(), &v6) == 1) {
        return Base::toBytes(Base::ByteView(v6.s6_addr).last(IN6_IS_ADDR_V4MAPPED(&v6) ? 4 : 16));
    }
    return std::nullopt;
}

std::string text(Base::ByteView address) {
    char buffer[INET6_ADDRSTRLEN] = {};
    const bool isAddress = address.size() == 4 || address.size() == 16;
    const int family = address.size() == 4 ? AF_INET : AF_INET6;
    return isAddress && inet_ntop(family, address.data(), buffer, sizeof buffer) ? buffer : "?";
}

bool isLinkLocal(Base::ByteView address) {
    if (address.size() == 4) {
        return address[0] == 169 && address[1] == 254;
    }
    return address.size() == 16 && address[0] == 0xFE && (address[1] & 0xC0) == 0x80;
}

} // namespace WimbraKit::IPAddress

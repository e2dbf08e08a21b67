#include "Quon/SocketAddress.h"

#include "Quon/Error.h"

#include <arpa/inet.h>
#include <fmt/core.h>
#include <net/if.h>

#include <algorithm>
#include <charconv>

namespace Quon {
namespace {

template <typename Integer>
std::optional<Integer> parseNumber(std::string_view text) {
    Integer value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

std::optional<std::uint32_t> parseZone(std::string_view text) {
    if (const auto number = parseNumber<std::uint32_t>(text)) {
        return number;
    }
    const unsigned index = if_nametoindex(std::string(text).c_str());
    return index != 0 ? std::optional(index) : std::nullopt;
}

std::optional<SocketAddress> parseV4(std::string_view text) {
    SocketAddress address;
    return inet_pton(AF_INET, std::string(text).c_str(), address.ip.data()) == 1 ? std::optional(address)
                                                                                 : std::nullopt;
}

std::optional<SocketAddress> parseV6(std::string_view text) {
    const std::size_t percent = text.find('%');
    const auto zone = percent == std::string_view::npos ? 0 : parseZone(text.substr(percent + 1));
    in6_addr ip{};
    if (!zone || inet_pton(AF_INET6, std::string(text.substr(0, percent)).c_str(), &ip) != 1) {
        return std::nullopt;
    }
    SocketAddress address;
    if (IN6_IS_ADDR_V4MAPPED(&ip)) {
        std::copy_n(ip.s6_addr + 12, 4, address.ip.begin());
        return address;
    }
    address.family = SocketAddress::Family::v6;
    std::copy_n(ip.s6_addr, 16, address.ip.begin());
    address.zone = address.isLinkLocal() ? *zone : 0;
    return address;
}

} // namespace

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = text.substr(0, colon);
    const bool isBracketed = host.starts_with('[') && host.ends_with(']');
    const auto address = isBracketed ? parseV6(host.substr(1, host.size() - 2)) : parseV4(host);
    const auto port = parseNumber<std::uint16_t>(text.substr(colon + 1));
    return address && port ? std::optional(address->withPort(*port)) : std::nullopt;
}

SocketAddress SocketAddress::fromText(std::string_view text) {
    if (const auto address = parse(text)) {
        return *address;
    }
    throw Error(Error::Kind::invalidAddress, fmt::format("\"{}\" is not an IP address with a port", text));
}

std::string SocketAddress::text() const {
    if (family == Family::v4) {
        return fmt::format("{}:{}", ipText(), port);
    }
    return zone == 0 ? fmt::format("[{}]:{}", ipText(), port) : fmt::format("[{}%{}]:{}", ipText(), zone, port);
}

std::string SocketAddress::ipText() const {
    std::array<char, INET6_ADDRSTRLEN> text{};
    inet_ntop(family == Family::v4 ? AF_INET : AF_INET6, ip.data(), text.data(), text.size());
    return text.data();
}

bool SocketAddress::isUnspecified() const {
    return ip == decltype(ip){};
}

bool SocketAddress::isLoopback() const {
    return family == Family::v4 ? ip[0] == 127 : ip == decltype(ip){0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
}

bool SocketAddress::isLinkLocal() const {
    return family == Family::v4 ? ip[0] == 169 && ip[1] == 254 : ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80;
}

bool SocketAddress::isUnicast() const {
    const bool isGroup = family == Family::v4 ? ip[0] >= 224 : ip[0] == 0xff;
    return port != 0 && !isUnspecified() && !isGroup;
}

} // namespace Quon

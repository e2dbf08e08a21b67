#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quon {

/// An IPv4 or IPv6 address with a port. A plain value.
struct SocketAddress {
    enum class Family : std::uint8_t { v4 = 4, v6 = 6 };

    Family family = Family::v4;
    /// In network order. IPv4 uses the first four bytes and leaves the rest zero.
    std::array<std::uint8_t, 16> ip{};
    std::uint16_t port = 0;
    /// The interface index of a link-local IPv6 address, else 0.
    std::uint32_t zone = 0;

    /// Reads "192.0.2.1:7", "[2001:db8::1]:7" or "[fe80::1%eth0]:7". An IPv4-mapped address becomes IPv4.
    static std::optional<SocketAddress> parse(std::string_view text);
    /// Like `parse`, but throws `Error` (`invalidAddress`).
    static SocketAddress fromText(std::string_view text);

    /// In the form that `parse` reads; a zone is written as its number.
    [[nodiscard]] std::string text() const;
    /// Without brackets, zone and port.
    [[nodiscard]] std::string ipText() const;

    [[nodiscard]] bool isUnspecified() const;
    [[nodiscard]] bool isLoopback() const;
    [[nodiscard]] bool isLinkLocal() const;
    /// Whether this names one port of one computer, so that it makes sense to send to it.
    [[nodiscard]] bool isUnicast() const;

    [[nodiscard]] SocketAddress withPort(std::uint16_t newPort) const { return {family, ip, newPort, zone}; }

    auto operator<=>(const SocketAddress&) const = default;
};

} // namespace Quon

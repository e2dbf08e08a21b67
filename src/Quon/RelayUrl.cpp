#include "Quon/RelayUrl.h"

#include "Quon/Error.h"
#include "Quon/SocketAddress.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>

namespace Quon {
namespace {

// What a ticket has room for.
constexpr std::size_t longestUrl = 255;

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& letter : result) {
        letter = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    return result;
}

std::optional<std::string> parseHost(std::string_view text) {
    if (text.starts_with('[')) {
        const auto address = SocketAddress::parse(fmt::format("{}:0", text));
        return address && address->zone == 0 ? std::optional(address->ipText()) : std::nullopt;
    }
    const std::string name = asciiLowercased(text);
    const bool isName = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-._") == std::string::npos;
    return isName && !name.empty() ? std::optional(name) : std::nullopt;
}

// The whole text must be a number from 1 to 65535: "", "0", "443x" and "65536" all fail.
std::optional<std::uint16_t> parsePort(std::string_view text) {
    std::uint16_t port = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), port);
    return failure == std::errc() && end == text.data() + text.size() && port != 0 ? std::optional(port) : std::nullopt;
}

} // namespace

std::optional<RelayUrl> RelayUrl::parse(std::string_view text) {
    // Printable ASCII only, and no query or fragment, which would otherwise end up in the path.
    const auto isAllowed = [](char letter) { return letter > ' ' && letter < 0x7f && letter != '?' && letter != '#'; };
    const std::size_t separator = text.find("://");
    if (text.size() > longestUrl || separator == std::string_view::npos ||
        !std::all_of(text.begin(), text.end(), isAllowed)) {
        return std::nullopt;
    }
    const std::string scheme = asciiLowercased(text.substr(0, separator));
    const std::string_view rest = text.substr(separator + 3);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    // In "[::1]" the colons belong to the address, while in "[::1]:8080" the last one starts the
    // port.
    const std::size_t colon = authority.ends_with(']') ? std::string_view::npos : authority.rfind(':');

    RelayUrl url;
    url.usesTls_ = scheme == "https";
    const std::uint16_t usualPort = url.usesTls_ ? 443 : 80;
    const auto host = parseHost(authority.substr(0, colon));
    const auto port = colon == std::string_view::npos ? usualPort : parsePort(authority.substr(colon + 1));
    // Other schemes were provisionally given port 80 above, and are turned away here.
    if (!host || !port || (!url.usesTls_ && scheme != "http")) {
        return std::nullopt;
    }
    url.text_ = text;
    url.host_ = *host;
    url.port_ = *port;
    url.path_ = rest.substr(authority.size());
    if (!url.path_.ends_with('/')) {
        url.path_ += '/';
    }
    return url;
}

RelayUrl RelayUrl::fromText(std::string_view text) {
    if (auto url = parse(text)) {
        return std::move(*url);
    }
    throw Error(Error::Kind::invalidRelayUrl, fmt::format("\"{}\" is not the https or http URL of a relay", text));
}

std::string RelayUrl::authority() const {
    // Names cannot contain a colon, so one marks an IPv6 address, which needs its brackets back
    // before a port can follow.
    const bool isV6 = host_.find(':') != std::string::npos;
    return isV6 ? fmt::format("[{}]:{}", host_, port_) : fmt::format("{}:{}", host_, port_);
}

bool RelayUrl::operator==(const RelayUrl& other) const {
    return usesTls_ == other.usesTls_ && host_ == other.host_ && port_ == other.port_ && path_ == other.path_;
}

} // namespace Quon

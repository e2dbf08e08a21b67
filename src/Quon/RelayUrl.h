#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quon {

/// Where a relay server is: "https://host[:port][/path]", or "http://…" for one without TLS. A plain value.
class RelayUrl {
public:
    static std::optional<RelayUrl> parse(std::string_view text);
    /// Like `parse`, but throws `Error` (`invalidRelayUrl`).
    static RelayUrl fromText(std::string_view text);

    /// As it was written.
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] bool usesTls() const { return usesTls_; }
    /// A name in lower case, or an IP address without brackets.
    [[nodiscard]] const std::string& host() const { return host_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// "host:port", an IPv6 address in brackets.
    [[nodiscard]] std::string authority() const;
    /// Begins and ends with "/".
    [[nodiscard]] const std::string& path() const { return path_; }

    /// Whether both name the same relay, however they are spelt.
    bool operator==(const RelayUrl& other) const;

private:
    RelayUrl() = default;

    std::string text_;
    bool usesTls_ = true;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string path_;
};

} // namespace Quon

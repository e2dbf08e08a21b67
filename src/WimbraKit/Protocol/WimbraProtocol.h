#pragma once

#include "Base/Bytes.h"

namespace WimbraKit {

namespace WimbraProtocol {

constexpr std::uint16_t version = 18;
constexpr std::uint16_t oldestVersion = 13;
constexpr std::uint16_t clipboardVersion = 18;

constexpr std::size_t headerLength = 5;
constexpr std::size_t maxPayloadLength = 16'777'216;
constexpr std::size_t maxUnauthenticatedPayloadLength = 4096;
constexpr std::size_t maxWallpaperLength = 40'960;
constexpr std::size_t maxClipboardLength = 1'048'576;

constexpr std::uint8_t wallpaperFormatJPEG = 0;

/// The version that a host speaks with a viewer; nothing when the viewer is too old.
[[nodiscard]] std::optional<std::uint16_t> sessionVersion(std::uint16_t clientVersion);

} // namespace WimbraProtocol

/// What a viewer announces and uses, given the protocol behaviour that it implements.
struct ClientVersions {
    std::uint16_t behaviour = WimbraProtocol::version;

    [[nodiscard]] std::uint16_t hello(bool toKnownMac) const;
    [[nodiscard]] std::uint16_t features(std::uint16_t session) const;
    [[nodiscard]] static bool sharesClipboard(std::uint16_t session);

    bool operator==(const ClientVersions&) const = default;
};

/// Microseconds since 1970: the time base of pings, pongs and capture stamps.
[[nodiscard]] std::uint64_t wallClockMicros();

/// Each byte as two lower-case hexadecimal digits.
[[nodiscard]] std::vector<std::string> hexPairs(Base::ByteView bytes);

} // namespace WimbraKit

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Base {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

[[nodiscard]] inline ByteView asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// The same bytes seen as text; nothing is checked.
[[nodiscard]] inline std::string_view asText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline Bytes toBytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

[[nodiscard]] inline Bytes toBytes(std::string_view text) {
    return toBytes(asBytes(text));
}

inline void append(Bytes& bytes, ByteView more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

/// Two lower-case digits a byte.
[[nodiscard]] std::string toHex(ByteView bytes);
/// Takes digits of either case; nothing for an odd length or any other character.
[[nodiscard]] std::optional<Bytes> fromHex(std::string_view text);

/// `standard` is padded with "="; `url` uses "-" and "_" and has no padding.
enum class Base64 { standard, url };
[[nodiscard]] std::string toBase64(ByteView bytes, Base64 alphabet = Base64::standard);
[[nodiscard]] std::optional<Bytes> fromBase64(std::string_view text, Base64 alphabet = Base64::standard);

} // namespace Base

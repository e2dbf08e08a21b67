#pragma once

#include <string>
#include <string_view>
#include <vector>

/// For systems whose key events carry a limited amount of UTF-16.
namespace WimbraKit::TextChunks {

/// Pieces of at most `maxLength` units. Only a character that is longer than that is split, and never inside a scalar.
[[nodiscard]] std::vector<std::u16string> utf16(std::string_view text, std::size_t maxLength);

} // namespace WimbraKit::TextChunks

#pragma once

#include <compare>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8 everywhere. A "character" is a grapheme cluster and a "scalar" a code point.
namespace Base {

/// Strict: no overlong form, surrogate or cut-off sequence. NUL and the byte-order mark are ordinary scalars.
[[nodiscard]] bool isValidUTF8(std::string_view text);

/// An ill-formed sequence gives U+FFFD. No copy is left behind but the result, which can be wiped.
[[nodiscard]] std::u32string scalars(std::string_view text);
[[nodiscard]] std::string toUTF8(std::u32string_view scalars);
[[nodiscard]] std::string toUTF8(char32_t scalar);
[[nodiscard]] std::size_t utf16Length(std::string_view text);

/// The characters of `text`, as views into it.
[[nodiscard]] std::vector<std::string_view> characters(std::string_view text);
[[nodiscard]] std::string_view firstCharacters(std::string_view text, std::size_t count);

/// Unicode's White_Space, line breaks included.
[[nodiscard]] bool isWhitespace(char32_t scalar);
/// General category Cc.
[[nodiscard]] bool isControl(char32_t scalar);
/// General category Cf: joiners, direction marks and the like.
[[nodiscard]] bool isFormat(char32_t scalar);

[[nodiscard]] std::string_view trimmed(std::string_view text);
/// The runs between white space.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);
/// Keeps empty pieces.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, char separator);
[[nodiscard]] std::string joined(std::span<const std::string> pieces, std::string_view separator);
/// "a, b, and c".
[[nodiscard]] std::string joinedAsList(std::span<const std::string> items);

[[nodiscard]] std::string lowercased(std::string_view text);
[[nodiscard]] std::string uppercased(std::string_view text);
/// Normalisation form C.
[[nodiscard]] std::string precomposed(std::string_view text);
[[nodiscard]] bool containsIgnoringCase(std::string_view text, std::string_view part);

/// The order in which people expect names: "pc 2" before "PC 10". Holds in the C locale too.
[[nodiscard]] std::weak_ordering compareNaturally(std::string_view left, std::string_view right);

} // namespace Base

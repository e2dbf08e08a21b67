#pragma once

#include <string>
#include <string_view>

// Input methods measure text in UTF-16. Both ways, an ill-formed sequence gives U+FFFD.
namespace Base {

[[nodiscard]] std::u16string toUTF16(std::string_view text);
[[nodiscard]] std::string fromUTF16(std::u16string_view units);

} // namespace Base

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Cavuno {

/// Without spaces, tabs and their like at either end. Line breaks stay.
[[nodiscard]] std::string trimmedHorizontally(std::string_view text);

/// The lines that are not blank, each trimmed. Every line break that Unicode knows ends a line.
[[nodiscard]] std::vector<std::string> trimmedLines(std::string_view text);

} // namespace Cavuno

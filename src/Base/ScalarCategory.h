#pragma once

namespace Base {

/// General category Zs: the blanks within a line, without the tab.
[[nodiscard]] bool isSpaceSeparator(char32_t scalar);

/// False for surrogates, private-use and unassigned code points, whose look no standard fixes.
[[nodiscard]] bool isStandardCharacter(char32_t scalar);

} // namespace Base

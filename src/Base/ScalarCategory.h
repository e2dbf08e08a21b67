#pragma once

namespace Base {

/// General category Zs: the blanks within a line, without the tab.
[[nodiscard]] bool isSpaceSeparator(char32_t scalar);

/// General category Co.
[[nodiscard]] bool isPrivateUse(char32_t scalar);

/// Whether its canonical decomposition has more than one scalar, as that of "é" has.
[[nodiscard]] bool isComposite(char32_t scalar);

/// False for surrogates, private-use and unassigned code points, whose look no standard fixes.
[[nodiscard]] bool isStandardCharacter(char32_t scalar);

/// Whether it leaves no mark by itself: blanks, joiners, fillers and variation selectors.
[[nodiscard]] bool isInvisible(char32_t scalar);

} // namespace Base

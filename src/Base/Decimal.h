#pragma once

#include <string>

namespace Base {

/// `value` as the user's locale for numbers writes it, with exactly that many fraction digits and no grouping.
[[nodiscard]] std::string formatDecimal(double value, int fractionDigits);

} // namespace Base

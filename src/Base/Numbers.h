#pragma once

#include <cmath>
#include <concepts>
#include <limits>

// Conversions and sums that are defined for every input, as numbers from a peer need.
namespace Base {

/// Toward zero, stopping at the type's limits; NaN gives 0.
template <std::integral Integer>
[[nodiscard]] Integer truncated(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(Limits::min())) {
        return Limits::min();
    }
    return value >= static_cast<double>(Limits::max()) ? Limits::max() : static_cast<Integer>(value);
}

/// To the nearest, halves away from zero, stopping at the type's limits; NaN gives 0.
template <std::integral Integer = int>
[[nodiscard]] Integer rounded(double value) {
    return truncated<Integer>(std::round(value));
}

template <std::integral Integer>
[[nodiscard]] constexpr Integer saturatingAdd(Integer left, Integer right) {
    using Limits = std::numeric_limits<Integer>;
    Integer sum = 0;
    return __builtin_add_overflow(left, right, &sum) ? (right > 0 ? Limits::max() : Limits::min()) : sum;
}

template <std::integral Integer>
[[nodiscard]] constexpr Integer saturatingSubtract(Integer left, Integer right) {
    using Limits = std::numeric_limits<Integer>;
    Integer difference = 0;
    return __builtin_sub_overflow(left, right, &difference) ? (right > 0 ? Limits::min() : Limits::max()) : difference;
}

} // namespace Base

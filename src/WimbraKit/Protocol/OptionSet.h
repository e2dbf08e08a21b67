#pragma once

#include <cstdint>

namespace WimbraKit {

/// Set operations for an enumeration of flags that has a member `all`.
template <typename T>
concept OptionSet = requires { T::all; };

template <OptionSet T>
[[nodiscard]] constexpr T operator|(T left, T right) {
    return static_cast<T>(static_cast<unsigned>(left) | static_cast<unsigned>(right));
}

template <OptionSet T>
[[nodiscard]] constexpr T operator&(T left, T right) {
    return static_cast<T>(static_cast<unsigned>(left) & static_cast<unsigned>(right));
}

template <OptionSet T>
[[nodiscard]] constexpr T operator^(T left, T right) {
    return static_cast<T>(static_cast<unsigned>(left) ^ static_cast<unsigned>(right));
}

/// The members of `left` that are not in `right`.
template <OptionSet T>
[[nodiscard]] constexpr T operator-(T left, T right) {
    return left ^ (left & right);
}

template <OptionSet T>
constexpr T& operator|=(T& left, T right) {
    return left = left | right;
}

template <OptionSet T>
constexpr T& operator-=(T& left, T right) {
    return left = left - right;
}

/// Whether `set` has every one of `members`.
template <OptionSet T>
[[nodiscard]] constexpr bool contains(T set, T members) {
    return (set & members) == members;
}

} // namespace WimbraKit

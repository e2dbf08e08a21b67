#pragma once

#include "WimbraKit/Protocol/InputEvents.h"

#include <compare>
#include <string>
#include <variant>
#include <vector>

namespace WimbraKit {

/// A key that a touch device's own keyboard lacks.
struct ExtraKey {
    enum class Kind { function, escape, tab, left, up, down, right, forwardDelete, home, end, pageUp, pageDown };

    Kind kind = Kind::escape;
    /// Of a function key: 5 for F5.
    int number = 0;

    [[nodiscard]] static constexpr ExtraKey function(int number) { return {Kind::function, number}; }

    [[nodiscard]] std::uint16_t hidUsage() const;
    /// The label on the key.
    [[nodiscard]] std::string symbol() const;
    /// Whether it repeats while it is held.
    [[nodiscard]] bool repeats() const;

    auto operator<=>(const ExtraKey&) const = default;
};

namespace ExtraKeys {

using Slot = std::variant<Modifiers, ExtraKey>;

/// The bar of keys on the screen, in display order.
[[nodiscard]] const std::vector<Slot>& bar();

} // namespace ExtraKeys

} // namespace WimbraKit

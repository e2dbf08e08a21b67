#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Base {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    [[nodiscard]] static UUID random();
    /// Takes the standard 36 characters, in either case.
    [[nodiscard]] static std::optional<UUID> parse(std::string_view text);

    /// Upper case, without braces.
    [[nodiscard]] std::string text() const;

    auto operator<=>(const UUID&) const = default;
};

} // namespace Base

#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Base {

/// A row of a string table. A key without a row is shown as it stands.
struct StringEntry {
    std::string_view key;
    /// What is shown in place of the key; empty to keep the key.
    std::string_view text;
    /// What `localizedCount` shows for a count of one.
    std::string_view singular = {};
};

[[nodiscard]] std::span<const StringEntry> englishStrings();

/// The table's wording of `key`, placeholders unfilled. For a key that is not known at compile time.
[[nodiscard]] std::string_view wording(std::string_view key, bool isSingular = false);

/// The text to show for an English key, with each "{}" filled in.
template <typename... Args>
[[nodiscard]] std::string localized(fmt::format_string<Args...> key, Args&&... args) {
    const fmt::string_view text = key;
    return fmt::vformat(wording({text.data(), text.size()}), fmt::make_format_args(args...));
}

/// The same for a text whose first placeholder is a count.
template <typename... Args>
[[nodiscard]] std::string localizedCount(fmt::format_string<std::int64_t, Args...> key, std::int64_t count,
                                         Args&&... args) {
    const fmt::string_view text = key;
    return fmt::vformat(wording({text.data(), text.size()}, count == 1), fmt::make_format_args(count, args...));
}

} // namespace Base

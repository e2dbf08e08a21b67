#pragma once

#include <map>
#include <optional>
#include <string>

namespace Platform {

/// What a distributor or an administrator sets for the application, such as relay URLs and the update feed.
/// Read once at start; nothing is set by default.
struct ApplicationConfiguration {
    std::map<std::string, std::string, std::less<>> texts;

    [[nodiscard]] std::optional<std::string> text(std::string_view key) const {
        const auto found = texts.find(key);
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }
};

} // namespace Platform

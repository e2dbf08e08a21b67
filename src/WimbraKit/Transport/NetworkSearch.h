#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WimbraKit {

/// What the user is told about the search for computers on the local network. A plain value.
struct NetworkSearch {
    enum class State { found, failed, idle, searching, denied };

    /// The DNS-SD error code for a system that does not let the application use the local network.
    static constexpr std::int32_t policyDenied = -65570;

    NetworkSearch() = default;
    NetworkSearch(bool started, std::vector<std::string> found, std::optional<std::int32_t> dnsError,
                  std::optional<std::string> failure);

    State state = State::idle;
    /// Empty unless the state is `found`.
    std::vector<std::string> names;
    /// Empty unless the state is `failed`.
    std::string failure;

    /// The status line.
    [[nodiscard]] std::string text() const;

    bool operator==(const NetworkSearch&) const = default;
};

} // namespace WimbraKit

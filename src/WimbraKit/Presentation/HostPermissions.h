#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WimbraKit {

/// What the system must allow before a computer can be shared.
enum class HostPermission { screenRecording, accessibility, localNetwork };
constexpr std::array allHostPermissions{HostPermission::screenRecording, HostPermission::accessibility,
                                        HostPermission::localNetwork};

[[nodiscard]] std::string title(HostPermission permission);
/// One sentence on why the host needs it.
[[nodiscard]] std::string reason(HostPermission permission);
[[nodiscard]] std::string_view symbol(HostPermission permission);
[[nodiscard]] bool isRequired(HostPermission permission);
/// The pane that grants it, on the systems that have one. Linux has none: its windows explain what to do instead.
[[nodiscard]] std::string settingsURL(HostPermission permission);

struct HostPermissions {
    bool screenRecording = false;
    bool accessibility = false;
    /// Absent until an announcement on the network has succeeded or been refused.
    std::optional<bool> localNetwork;

    /// Whether the required two are granted.
    [[nodiscard]] bool canContinue() const { return screenRecording && accessibility; }
    [[nodiscard]] std::optional<bool> isGranted(HostPermission permission) const;

    /// Those known not to be granted.
    [[nodiscard]] std::vector<HostPermission> missing() const;
    [[nodiscard]] int grantedCount() const;

    /// "2 of 3".
    [[nodiscard]] std::string progressText() const;
    /// "All set", or what is missing.
    [[nodiscard]] std::string summary() const;

    bool operator==(const HostPermissions&) const = default;
};

} // namespace WimbraKit

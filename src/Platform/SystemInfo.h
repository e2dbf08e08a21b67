#pragma once

#include <optional>
#include <string>

namespace Platform {

/// What the computer says about itself. Read once at start; the texts are valid UTF-8.
struct SystemInfo {
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;
        bool operator==(const Version&) const = default;
    };

    /// The name that its user knows it by.
    std::optional<std::string> computerName;
    /// The maker's name for the hardware.
    std::optional<std::string> modelIdentifier;
    Version version;
};

} // namespace Platform

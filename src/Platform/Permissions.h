#pragma once

#include <optional>

namespace Platform {

/// Whether the system lets the application see and control the desktop. Main thread only.
class Permissions {
public:
    enum class Kind { screenRecording, inputControl };

    virtual ~Permissions() = default;

    /// Never prompts.
    [[nodiscard]] virtual bool isGranted(Kind kind) = 0;

    /// Lets the system ask its user, and gives the state right after. Nothing when the system has no such prompt.
    [[nodiscard]] virtual std::optional<bool> request(Kind kind) = 0;
};

} // namespace Platform

#pragma once

namespace Platform {

/// Whether the application opens when its user logs in. Main thread only.
class LoginItem {
public:
    enum class Status {
        disabled,
        enabled,
        /// Registered, but switched off in the desktop's own settings.
        requiresApproval,
    };

    virtual ~LoginItem() = default;

    [[nodiscard]] virtual Status status() const = 0;

    /// Both throw when the change cannot be made.
    virtual void enable() = 0;
    virtual void disable() = 0;
};

} // namespace Platform

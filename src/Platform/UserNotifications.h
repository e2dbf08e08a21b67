#pragma once

#include <string>

namespace Platform {

/// The desktop's passing notices. Main thread only.
class UserNotifications {
public:
    virtual ~UserNotifications() = default;

    /// Shows one line of plain text, without a sound, if the desktop and its user allow it. Does not wait.
    virtual void post(const std::string& title) = 0;
};

} // namespace Platform

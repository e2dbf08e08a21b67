#pragma once

#include "Platform/UserNotifications.h"

namespace Platform {

/// Notices through the desktop's `org.freedesktop.Notifications`. Without that service nothing is shown.
class DBusNotifications final : public UserNotifications {
public:
    /// An empty address means the user's session bus.
    explicit DBusNotifications(std::string busAddress);
    ~DBusNotifications() override;

    void post(const std::string& title) override;

private:
    std::string busAddress_;
    std::string connectionName_;
    bool hasConnected_ = false;
};

} // namespace Platform

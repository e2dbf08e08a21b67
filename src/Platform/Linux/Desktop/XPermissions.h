#pragma once

#include "Platform/Permissions.h"

#include <memory>
#include <string>

namespace Platform {

class XConnection;

/// X11 has nothing to grant, so a permission is a probe of what the server lets us do. Under Wayland both are refused:
/// an X client there would see and drive only other X clients.
class XPermissions final : public Permissions {
public:
    /// An empty name means $DISPLAY.
    explicit XPermissions(std::string displayName);
    ~XPermissions() override;

    [[nodiscard]] bool isGranted(Kind kind) override;
    [[nodiscard]] std::optional<bool> request(Kind) override { return std::nullopt; }

private:
    std::string displayName_;
    std::unique_ptr<XConnection> connection_;
};

} // namespace Platform

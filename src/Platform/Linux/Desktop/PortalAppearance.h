#pragma once

#include "Platform/DesktopAppearance.h"

#include <memory>
#include <string>

namespace Platform {

/// Follows the desktop's settings portal. Without a portal it reports no preference. Needs Qt's event loop.
class PortalAppearance final : public DesktopAppearance {
public:
    /// `busAddress` is empty for the session bus.
    explicit PortalAppearance(const std::string& busAddress = {});
    ~PortalAppearance() override;

    [[nodiscard]] AppearancePreferences preferences() const override { return preferences_.get(); }

private:
    class Subscription;

    Base::Observed<AppearancePreferences> preferences_;
    std::unique_ptr<Subscription> subscription_;
};

} // namespace Platform

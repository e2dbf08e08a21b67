/*
 * Reports as the desktop's preferences whatever value a test has put into its observable field.
 */
#pragma once

#include "Platform/DesktopAppearance.h"

namespace Testing {

class FakeDesktopAppearance final : public Platform::DesktopAppearance {
public:
    [[nodiscard]] Platform::AppearancePreferences preferences() const override { return current.get(); }

    Base::Observed<Platform::AppearancePreferences> current;
};

} // namespace Testing

#pragma once

#include "Base/Observed.h"

#include <optional>

namespace Platform {

struct AppearancePreferences {
    /// Absent when the desktop has no preference, or no way to tell.
    std::optional<bool> prefersDark;
    bool increasesContrast = false;
    bool reducesMotion = false;

    bool operator==(const AppearancePreferences&) const = default;
};

/// How the user wants applications to look. Main thread only.
class DesktopAppearance {
public:
    virtual ~DesktopAppearance() = default;

    /// An observable read.
    [[nodiscard]] virtual AppearancePreferences preferences() const = 0;
};

} // namespace Platform

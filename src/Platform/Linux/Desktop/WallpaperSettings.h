#pragma once

#include "Base/Files.h"

namespace Platform {

/// Where desktops that paint their own background keep the user's choice of it. Any thread; every call blocks.
struct WallpaperSettings {
    /// As in $XDG_CURRENT_DESKTOP: names between colons.
    std::string desktop;
    /// The user's configuration folder.
    Base::Path configuration;

    /// The picture file for the present appearance. Nothing on other desktops, and when no picture is set.
    [[nodiscard]] std::optional<Base::Path> picture() const;

    /// The file that is rewritten when the choice changes, along with other settings.
    [[nodiscard]] std::optional<Base::Path> store() const;
};

} // namespace Platform

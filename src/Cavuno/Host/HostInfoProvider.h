#pragma once

#include "Base/Task.h"
#include "Cavuno/Host/HostServices.h"
#include "Platform/WallpaperSource.h"
#include "WimbraKit/Protocol/Records.h"

#include <map>

namespace Cavuno {

/// What a viewer is told about this computer: its kind, and a thumbnail of each display's wallpaper.
/// Main thread only; pictures are looked for and rendered in the background.
class HostInfoProvider {
public:
    struct Thumbnail {
        /// Follows from the data, so that a viewer need not be sent a picture that it has.
        std::uint32_t revision = 0;
        /// A JPEG without metadata.
        Base::Bytes data;
        bool operator==(const Thumbnail&) const = default;
    };
    using Thumbnails = std::map<std::uint32_t, Thumbnail>;

    explicit HostInfoProvider(const HostServices& services);

    /// Called after anything that can change a wallpaper, a change of the displays included.
    std::function<void()> onChange = [] {};

    /// Without `os`, which depends on the viewer's version.
    [[nodiscard]] WimbraKit::HostInfo hostInfo(bool sharesWallpaper) const;

    /// By display, for those that have one.
    Base::Task<Thumbnails> thumbnails(std::vector<WimbraKit::DisplayInfo> displays);

private:
    struct Source {
        std::string identity;
        Base::PixelSize size;
        bool operator==(const Source&) const = default;
    };

    /// One that gave no thumbnail is remembered too, and not tried again while its source stays the same.
    struct Rendering {
        Source source;
        std::optional<Thumbnail> thumbnail;
    };

    Base::Task<std::optional<Thumbnail>> thumbnail(Platform::Display display, Base::PixelSize size);

    const HostServices& services_;
    std::map<std::uint32_t, Rendering> cache_;
    Base::Hold displayWatch_;
    Base::Hold wallpaperWatch_;
};

} // namespace Cavuno

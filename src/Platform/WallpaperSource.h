#pragma once

#include "Platform/Displays.h"
#include "Platform/ImageCodec.h"

namespace Platform {

/// The picture behind a display's windows.
struct Wallpaper {
    /// Changes whenever the picture does, also with light and dark appearance.
    std::string identity;
    /// Reads it, at a size that need not exceed `longestSide`. Blocks; nothing on failure.
    std::function<std::optional<Bitmap>(int longestSide)> load;
};

/// Finds the desktop's wallpapers, and never anything of what the screen shows.
class WallpaperSource {
public:
    virtual ~WallpaperSource() = default;

    /// Blocks, and may be called from any thread.
    [[nodiscard]] virtual std::optional<Wallpaper> find(const Display& display) = 0;

    /// Calls `onChange` on the main thread, while the hold lasts, after anything that can change a wallpaper.
    /// One watcher at a time.
    virtual Base::Hold watch(std::function<void()> onChange) = 0;
};

} // namespace Platform

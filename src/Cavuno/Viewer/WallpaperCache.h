#pragma once

#include "Base/UUID.h"
#include "Platform/Folders.h"

namespace Cavuno {

/// The paired hosts' wallpaper thumbnails on disk: a JPEG file for each display, with its revision in an extended
/// attribute. It keeps nothing in memory.
class WallpaperCache {
public:
    explicit WallpaperCache(const Platform::Folders& folders);

    [[nodiscard]] const Base::Path& wallpapersFolder() const { return folder_; }
    [[nodiscard]] Base::Path wallpaperURL(const Base::UUID& host, std::uint32_t displayID) const;

    /// Answers whether it wrote the file: not when that has this revision already, and not after a failure, which is
    /// logged and leaves no file.
    bool storeWallpaper(Base::ByteView jpeg, std::uint32_t revision, const Base::UUID& host,
                        std::uint32_t displayID) const;

    /// Nothing when the file is missing or unreadable.
    [[nodiscard]] std::optional<Base::Bytes> loadWallpaper(const Base::UUID& host, std::uint32_t displayID) const;

    void removeWallpapers(const Base::UUID& host) const;

private:
    Base::Path folder_;
};

} // namespace Cavuno

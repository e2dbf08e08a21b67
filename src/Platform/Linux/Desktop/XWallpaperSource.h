#pragma once

#include "Base/EventLoop.h"
#include "Platform/Linux/Desktop/WallpaperSettings.h"
#include "Platform/WallpaperSource.h"

#include <atomic>

namespace Platform {

class XConnection;

/// The picture that the desktop's settings name, else the pixmap that a background setter has published on the root
/// window, else none. Made, watched and destroyed on `loop`'s thread; it outlives the wallpapers that it finds.
class XWallpaperSource final : public WallpaperSource {
public:
    /// An empty name means $DISPLAY.
    XWallpaperSource(Base::EventLoop& loop, const ImageCodec& images, WallpaperSettings settings,
                     std::string displayName);
    ~XWallpaperSource() override;

    [[nodiscard]] std::optional<Wallpaper> find(const Display& display) override;
    Base::Hold watch(std::function<void()> onChange) override;

private:
    [[nodiscard]] std::optional<Wallpaper> fromSettings() const;
    [[nodiscard]] std::optional<Wallpaper> fromRootPixmap(Base::Rect area) const;
    void watchRootWindow();
    void watchSettings();
    void changed();

    Base::EventLoop& loop_;
    const ImageCodec& images_;
    const WallpaperSettings settings_;
    const std::string displayName_;
    /// A setter may draw into the same pixmap again, and then only announces it anew.
    std::atomic<std::uint64_t> announcements_ = 0;
    std::function<void()> onChange_;

    std::unique_ptr<XConnection> events_;
    Base::FileDescriptor storeChanges_;
    Base::Hold rootWatch_;
    Base::Hold storeWatch_;
    Base::Hold pendingChange_;
};

} // namespace Platform

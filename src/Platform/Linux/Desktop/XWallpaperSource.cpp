/*
 * Finds the wallpaper in the desktop's settings or in the root window's pixmap, and reports when
 * either may have changed. What it finds is an identity and a loader, so no pixels are read until
 * the loader runs. Two watches on the event loop, one for the root window's property and one for
 * the settings folder, both end in a delayed call to the listener.
 */
#include "Platform/Linux/Desktop/XWallpaperSource.h"

#include "Base/Numbers.h"
#include "Platform/Linux/X11/XConnection.h"

#include <fmt/core.h>
#include <sys/inotify.h>

#include <cstring>

namespace Platform {
namespace {

constexpr std::string_view rootPixmapProperty = "_XROOTPMAP_ID";

// A desktop writes several settings for one change, and is given time to finish.
constexpr auto settleTime = 250ms;

std::unique_ptr<XConnection> connect(const std::string& displayName) {
    try {
        return std::make_unique<XConnection>(displayName);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

std::optional<Bitmap> readPixmap(const XConnection& x, xcb_pixmap_t pixmap, Base::Rect area) {
    // The property outlives its pixmap, whose number may since have gone to a window with anything in it.
    const bool isWindow = x.call(xcb_get_window_attributes, xcb_get_window_attributes_reply, pixmap) != nullptr;
    const auto geometry = x.call(xcb_get_geometry, xcb_get_geometry_reply, pixmap);
    if (isWindow || !geometry || geometry->depth != 24) {
        return std::nullopt;
    }
    // A display at x 1920 that is 1920 wide reaches 3840: it is cut out of a pixmap 3840 wide, but
    // with a tile of 256 by 256 the whole tile is returned instead.
    if (area.maxX() > geometry->width || area.maxY() > geometry->height) {
        // A tile, or a picture for an earlier arrangement of the displays.
        area = {0, 0, static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    }

    const auto width = Base::truncated<std::uint16_t>(area.width);
    const auto height = Base::truncated<std::uint16_t>(area.height);
    const auto image =
        x.call(xcb_get_image, xcb_get_image_reply, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
               Base::truncated<std::int16_t>(area.x), Base::truncated<std::int16_t>(area.y), width, height, ~0U);
    Bitmap bitmap{{width, height}, std::vector<std::uint32_t>(std::size_t{width} * height)};
    const std::size_t length = bitmap.pixels.size() * sizeof(std::uint32_t);
    // The copy below needs exactly four bytes a pixel, 8,294,400 for 1920 by 1080. A server that
    // packs its pixels more tightly sends another length, and gets no picture instead of a garbled
    // one.
    if (!image || length == 0 || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != length) {
        return std::nullopt;
    }
    std::memcpy(bitmap.pixels.data(), xcb_get_image_data(image.get()), length);
    for (std::uint32_t& pixel : bitmap.pixels) {
        // At depth 24 the top byte carries no colour; setting it makes the pixel opaque.
        pixel |= 0xFF000000;
    }
    return bitmap;
}

/// Takes every waiting event, and answers whether one of them was about the file.
bool wasRewritten(const Base::FileDescriptor& changes, const Base::Path& fileName) {
    bool isMentioned = false;
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block, so once the queue is empty the read fails and ends the loop.
    for (ssize_t length = 0; (length = ::read(changes.get(), buffer, sizeof buffer)) > 0;) {
        for (const char* position = buffer; position < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(position);
            // An event about the folder itself has no name, and its length is then 0.
            isMentioned = isMentioned || (event->len > 0 && fileName == static_cast<const char*>(event->name));
            position += sizeof(inotify_event) + event->len;
        }
    }
    return isMentioned;
}

} // namespace

XWallpaperSource::XWallpaperSource(Base::EventLoop& loop, const ImageCodec& images, WallpaperSettings settings,
                                   std::string displayName)
    : loop_(loop), images_(images), settings_(std::move(settings)), displayName_(std::move(displayName)) {
    watchRootWindow();
    watchSettings();
}

// The holds are declared after the connection and the descriptor that they watch, so they are
// destroyed before them.
XWallpaperSource::~XWallpaperSource() = default;

std::optional<Wallpaper> XWallpaperSource::find(const Display& display) {
    std::optional<Wallpaper> chosen = fromSettings();
    return chosen ? chosen : fromRootPixmap(display.bounds);
}

std::optional<Wallpaper> XWallpaperSource::fromSettings() const {
    const std::optional<Base::Path> file = settings_.picture();
    if (!file) {
        return std::nullopt;
    }
    // Some desktops copy every new picture to the same place.
    std::error_code ignored;
    // On failure this gives the smallest time instead of throwing, so the wallpaper is still
    // returned and its loader has to cope with the file.
    const auto modified = std::filesystem::last_write_time(*file, ignored).time_since_epoch().count();
    return Wallpaper{
        .identity = fmt::format("{} {}", file->string(), modified),
        .load = [&images = images_, file = *file](int longestSide) { return images.read(file, longestSide); },
    };
}

std::optional<Wallpaper> XWallpaperSource::fromRootPixmap(Base::Rect area) const {
    // The loader shares this connection, which stays open as long as the loader does. It is apart
    // from the one whose events the loop handles.
    const std::shared_ptr<XConnection> x = connect(displayName_);
    const auto pixmap = x ? x->numberProperty(x->root(), x->atom(rootPixmapProperty)) : std::nullopt;
    if (!pixmap) {
        return std::nullopt;
    }
    return Wallpaper{
        .identity = fmt::format("pixmap {} {} {} {} {} {}", *pixmap, announcements_.load(), area.x, area.y, area.width,
                                area.height),
        .load = [x, pixmap = *pixmap, area](int) { return readPixmap(*x, pixmap, area); },
    };
}

Base::Hold XWallpaperSource::watch(std::function<void()> onChange) {
    // There is room for one listener: another call replaces the one before.
    onChange_ = std::move(onChange);
    return Base::Hold([this] { onChange_ = {}; });
}

void XWallpaperSource::watchRootWindow() {
    events_ = connect(displayName_);
    if (!events_) {
        return;
    }
    const xcb_atom_t rootPixmap = events_->atom(rootPixmapProperty);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Event masks are kept for each client, so this leaves alone what others have selected on the
    // root window.
    xcb_change_window_attributes(events_->get(), events_->root(), XCB_CW_EVENT_MASK, &mask);
    events_->sync();

    rootWatch_ = loop_.watch(events_->descriptor(), [this, rootPixmap] {
        events_->dispatchEvents([&](const xcb_generic_event_t& event) {
            if (eventType(event) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == rootPixmap) {
                // Counted at once, not after the delay, so that a search made in between already
                // gets the new identity.
                ++announcements_;
                changed();
            }
        });
        // A closed connection stays readable, and would wake the loop without end.
        if (events_->isBroken()) {
            rootWatch_.release();
        }
    });
}

void XWallpaperSource::watchSettings() {
    const std::optional<Base::Path> store = settings_.store();
    if (!store) {
        return;
    }
    // The folder is watched because the file is replaced, not written to.
    storeChanges_ = Base::FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // A rename onto the name and the end of writing in place are both caught. This also fails if
    // the descriptor could not be made, and then only the root window is watched.
    if (::inotify_add_watch(storeChanges_.get(), store->parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        return;
    }
    storeWatch_ = loop_.watch(storeChanges_.get(), [this, fileName = store->filename()] {
        if (wasRewritten(storeChanges_, fileName)) {
            changed();
        }
    });
}

void XWallpaperSource::changed() {
    // The new hold takes the place of the earlier one, so changes at 0, 100 and 200 ms lead to one
    // call, at about 450 ms.
    pendingChange_ = loop_.postAfter(settleTime, [this] {
        if (onChange_) {
            onChange_();
        }
    });
}

} // namespace Platform

/*
 * Describes the computer to viewers and makes a small JPEG of each display's wallpaper. For each
 * listed display, thumbnails() finds the display and a size, and thumbnail() looks up the
 * wallpaper, compares it with the cache and renders on a miss. Lookup and rendering run on the
 * background executor, while the cache is used only between and after them. A change of displays
 * or wallpapers is passed on through onChange without clearing the cache, because an entry counts
 * only while identity and size still match.
 */
#include "Cavuno/Host/HostInfoProvider.h"

#include "Base/Crypto.h"
#include "Base/Future.h"
#include "Base/Log.h"
#include "Base/Numbers.h"
#include "WimbraKit/Media/ThumbnailPolicy.h"
#include "WimbraKit/Support/PlatformName.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;

constexpr Base::Logger logger{Base::hostSubsystem, "wallpaper"};

// Enough pixels to crop and scale well, and far cheaper than a whole photograph.
constexpr int oversampling = 3;

// Gives nothing if loading, scaling or encoding fails. For a 320 by 200 thumbnail, load() is asked
// for 3 * 320 = 960.
std::optional<Base::Bytes> render(const Platform::ImageCodec& images, const Platform::Wallpaper& wallpaper,
                                  Base::PixelSize size) {
    const auto picture = wallpaper.load(oversampling * std::max(size.width, size.height));
    const auto filled = picture ? images.scaleToFill(*picture, size) : std::nullopt;
    if (!filled) {
        return std::nullopt;
    }
    // The picture is scaled once, however many qualities are tried. Metadata goes inside the
    // lambda, so that encode() gets the bytes as they will be sent.
    return ThumbnailPolicy::encode([&](double quality) {
        const auto jpeg = images.encodeJPEG(*filled, quality);
        return jpeg ? ThumbnailPolicy::strippingMetadata(*jpeg) : std::nullopt;
    });
}

/// The first four bytes of the digest, little-endian.
std::uint32_t revisionOf(Base::ByteView jpeg) {
    const Base::SHA256Digest digest = Base::sha256(jpeg);
    std::uint32_t revision = 0;
    for (std::size_t index = 0; index < sizeof revision; ++index) {
        // Digest bytes 01 02 03 04 give 0x04030201 on every machine, as the shifts fix the order.
        revision |= std::uint32_t{digest[index]} << (8 * index);
    }
    return revision;
}

} // namespace

// The watches read onChange when they fire, so the owner can set it after construction.
HostInfoProvider::HostInfoProvider(const HostServices& services)
    : services_(services),
      displayWatch_(services.displays.watch([this] { onChange(); })),
      wallpaperWatch_(services.wallpapers.watch([this] { onChange(); })) {}

HostInfo HostInfoProvider::hostInfo(bool sharesWallpaper) const {
    const Platform::SystemInfo& system = services_.system;
    return {
        .modelIdentifier = system.modelIdentifier.value_or(std::string(linuxModel)),
        .modelName = std::string(linuxModel),
        .osMajor = Base::truncated<std::uint16_t>(system.version.major),
        .osMinor = Base::truncated<std::uint16_t>(system.version.minor),
        .osPatch = Base::truncated<std::uint16_t>(system.version.patch),
        .sharesWallpaper = sharesWallpaper,
    };
}

// The list is taken by value because the coroutine still reads it after a suspension. Displays
// that are gone or give no thumbnail are left out.
Base::Task<HostInfoProvider::Thumbnails> HostInfoProvider::thumbnails(std::vector<DisplayInfo> displays) {
    Thumbnails result;
    for (const DisplayInfo& listed : displays) {
        const std::optional<Platform::Display> display = services_.displays.find(listed.id);
        if (!display) {
            continue;
        }
        const auto size =
            ThumbnailPolicy::size(Base::truncated<int>(listed.pixelWidth), Base::truncated<int>(listed.pixelHeight));
        if (auto made = co_await thumbnail(*display, size)) {
            result.emplace(listed.id, std::move(*made));
        }
    }
    co_return result;
}

Base::Task<std::optional<HostInfoProvider::Thumbnail>> HostInfoProvider::thumbnail(Platform::Display display,
                                                                                   Base::PixelSize size) {
    // Captures the service and a copy of the display but not the provider, so the cache stays out
    // of the background's reach.
    const auto find = [&wallpapers = services_.wallpapers, display] { return wallpapers.find(display); };
    const std::optional<Platform::Wallpaper> wallpaper = co_await Base::runOn(services_.background, find);
    if (!wallpaper) {
        co_return std::nullopt;
    }

    Rendering rendering{.source = {wallpaper->identity, size}};
    // The same wallpaper at another size is a miss. A hit may hold no thumbnail, which is then the
    // answer.
    if (const auto cached = cache_.find(display.id);
        cached != cache_.end() && cached->second.source == rendering.source) {
        co_return cached->second.thumbnail;
    }

    const auto draw = [&images = services_.images, wallpaper, size] { return render(images, *wallpaper, size); };
    if (std::optional<Base::Bytes> jpeg = co_await Base::runOn(services_.background, draw)) {
        logger.debug("Wallpaper thumbnail of {} bytes for display {}", jpeg->size(), Base::Private{display.id});
        // Braces evaluate from left to right, so the revision is taken from the bytes before they
        // are moved away.
        rendering.thumbnail = Thumbnail{revisionOf(*jpeg), std::move(*jpeg)};
    } else {
        logger.notice("No wallpaper thumbnail for a display");
    }
    cache_[display.id] = rendering;
    co_return rendering.thumbnail;
}

} // namespace Cavuno

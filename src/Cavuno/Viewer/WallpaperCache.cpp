/*
 * Keeps one JPEG file for each host and display, in a folder named after the host. Storing
 * compares the revision kept with the file and then the file's ends, and writes only when one of
 * them does not fit. Loading does not look at the revision. Failures of the file system are
 * answered with false or nothing, as a lost thumbnail is no reason to stop.
 */
#include "Cavuno/Viewer/WallpaperCache.h"

#include "Base/Log.h"

#include <sys/xattr.h>

#include <cerrno>

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "wallpaper"};
constexpr const char* revisionAttribute = "user.llc.hollbet.wimbra.revision";

bool hasRevision(const Base::Path& file, std::uint32_t revision) {
    std::uint32_t stored = 0;
    // A missing attribute or one of another size gives a different length, and so counts as
    // another revision.
    return getxattr(file.c_str(), revisionAttribute, &stored, sizeof stored) == sizeof stored && stored == revision;
}

/// A file cut short or overwritten from outside is not what its revision says, and must be written again.
bool holdsWholeJPEG(const Base::Path& file) {
    try {
        const std::optional<Base::Bytes> content = Base::readFile(file);
        // A JPEG starts with FF D8 and ends with FF D9. The size is checked first, as the indexing
        // needs those four bytes.
        return content && content->size() >= 4 && (*content)[0] == 0xFF && (*content)[1] == 0xD8 &&
               content->end()[-2] == 0xFF && content->end()[-1] == 0xD9;
    } catch (const std::system_error&) {
        return false;
    }
}

/// On a file system without attributes the picture is still worth having; it is merely written every time.
void setRevision(const Base::Path& file, std::uint32_t revision) {
    // Any other error is thrown, and `storeWallpaper` then removes the picture.
    if (setxattr(file.c_str(), revisionAttribute, &revision, sizeof revision, 0) != 0 && errno != ENOTSUP) {
        Base::throwSystemError("Recording the revision");
    }
}

/// Backup programs pass over a folder that holds this file.
void excludeFromBackup(const Base::Path& folder) {
    const Base::Path tag = folder / "CACHEDIR.TAG";
    if (!std::filesystem::exists(tag)) {
        Base::writeFileAtomically(tag, Base::asBytes("Signature: 8a477f597d28d172789f06886806bc55\n"));
    }
}

} // namespace

WallpaperCache::WallpaperCache(const Platform::Folders& folders)
    : folder_(folders.caches / Platform::bundleIdentifier / "Wallpapers") {}

Base::Path WallpaperCache::wallpaperURL(const Base::UUID& host, std::uint32_t displayID) const {
    return folder_ / host.text() / fmt::format("{}.jpg", displayID);
}

bool WallpaperCache::storeWallpaper(Base::ByteView jpeg, std::uint32_t revision, const Base::UUID& host,
                                    std::uint32_t displayID) const {
    const Base::Path file = wallpaperURL(host, displayID);
    // The attribute is compared first, so the whole file is read only when the revision matches.
    if (hasRevision(file, revision) && holdsWholeJPEG(file)) {
        return false;
    }
    try {
        excludeFromBackup(folder_);
        Base::writeFileAtomically(file, jpeg);
        // The revision vouches for the bytes, so it is recorded only once they are written.
        setRevision(file, revision);
        return true;
    } catch (const std::system_error& error) {
        logger.error("Saving a wallpaper failed: {}", error.code().message());
        std::error_code ignored;
        // Whatever lies there goes, be it an older picture or a new one without its revision. The
        // error code keeps this removal from throwing.
        std::filesystem::remove(file, ignored);
        return false;
    }
}

std::optional<Base::Bytes> WallpaperCache::loadWallpaper(const Base::UUID& host, std::uint32_t displayID) const {
    try {
        return Base::readFile(wallpaperURL(host, displayID));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

void WallpaperCache::removeWallpapers(const Base::UUID& host) const {
    std::error_code ignored;
    // A folder that does not exist is no error here, and a removal that fails is not reported.
    std::filesystem::remove_all(folder_ / host.text(), ignored);
}

} // namespace Cavuno

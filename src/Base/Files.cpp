/*
 * Reads and writes whole files with POSIX calls and turns their errors into exceptions. A
 * replacement is written to a temporary file beside the target, flushed, and then renamed over it,
 * so a reader finds either the old content or the new.
 */
#include "Base/Files.h"

#include "Base/FileDescriptor.h"
#include "Base/Function.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace Base {

std::optional<Bytes> readFile(const Path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        // Only a missing file is an ordinary answer; a refused permission, for one, still throws.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwSystemError("Opening " + path.string());
    }
    Bytes content;
    std::array<std::uint8_t, 16384> chunk;
    // Zero, the end of the file, ends the loop. An error is -1 and so enters the body, where an
    // interrupted read is simply tried again.
    while (const ssize_t count = ::read(file.get(), chunk.data(), chunk.size())) {
        if (count > 0) {
            append(content, std::span(chunk).first(count));
        } else if (errno != EINTR) {
            throwSystemError("Reading " + path.string());
        }
    }
    return content;
}

void writeFileAtomically(const Path& path, ByteView content, unsigned mode) {
    const Path folder = std::filesystem::absolute(path).parent_path();
    std::filesystem::create_directories(folder);

    // It sits in the target's own folder because a rename is atomic only within one file system.
    // `mkostemp` replaces the six X's in place, so the string then holds the real name.
    std::string temporary = folder / ("." + path.filename().string() + ".XXXXXX");
    const FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) {
        throwSystemError("Creating " + path.string());
    }
    // Deletes the temporary file if anything below throws.
    Hold removal([&temporary] { ::unlink(temporary.c_str()); });
    writeAll(file.get(), content);
    // The order matters: the content is flushed before the rename, or a power cut could leave the
    // new name on incomplete data. `fchmod` sets the mode exactly, whatever the umask.
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        throwSystemError("Writing " + path.string());
    }
    // The temporary name no longer exists after the rename, so there is nothing left to delete.
    removal.dismiss();

    // The new name lasts through a power cut only once the folder is on disk too.
    if (const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_CLOEXEC)); directory) {
        ::fsync(directory.get());
    }
}

void writeAll(int descriptor, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count >= 0) {
            // A call may take only part: if 6 of 10 bytes are written, the next one starts at the
            // seventh with 4 to go.
            bytes = bytes.subspan(count);
        } else if (errno != EINTR) {
            throwSystemError("Writing");
        }
    }
}

void throwSystemError(const std::string& action) {
    // Reads `errno` as it stands, so call this straight after the failure, before another system
    // call can change it.
    throw std::system_error(errno, std::generic_category(), action);
}

} // namespace Base

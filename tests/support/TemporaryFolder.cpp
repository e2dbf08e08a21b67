/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it when its
 * object goes, and reads and writes whole text files for the tests.
 */
#include "support/TemporaryFolder.h"

#include <cstdlib>

namespace Testing {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "cavuno-XXXXXX";
    // `mkdtemp` overwrites the six X's in place, so `pattern` holds the real name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        Base::throwSystemError("Creating " + pattern);
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // Removal reports through this code instead of throwing, since an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Platform::Folders TemporaryFolder::folders() const {
    return {
        .configuration = path_ / ".config",
        .logs = path_ / ".local/state",
        .applicationSupport = path_ / ".local/share",
        .caches = path_ / ".cache",
    };
}

std::string readText(const Base::Path& path) {
    return std::string(Base::asText(Base::readFile(path).value_or(Base::Bytes())));
}

void writeText(const Base::Path& path, std::string_view text) {
    Base::writeFileAtomically(path, Base::asBytes(text));
}

} // namespace Testing

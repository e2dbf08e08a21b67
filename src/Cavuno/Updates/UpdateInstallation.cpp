/*
 * Checks a downloaded release against its signed size and digest, then writes it over the running
 * program's file, keeping the file's permissions.
 */
#include "Cavuno/Updates/UpdateInstallation.h"

#include "Base/Crypto.h"
#include "Base/Strings.h"

#include <unistd.h>

namespace Cavuno::UpdateInstallation {

namespace fs = std::filesystem;

// Links are resolved first, so the checks concern the real file. Its directory must be writable
// too, since putting a new file in an old one's place changes the directory.
bool canReplace(const Base::Path& executable) {
    std::error_code failure;
    const Base::Path file = fs::canonical(executable, failure);
    // The mode is looked at as well, since `access` allows the superuser everything.
    return !failure && (fs::status(file, failure).permissions() & fs::perms::owner_write) != fs::perms::none &&
           ::access(file.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
}

void install(const UpdateItem& item, Base::ByteView content, const Base::Path& executable) {
    if (content.size() != item.size || Base::toBytes(Base::sha256(content)) != item.sha256) {
        throw std::runtime_error(Base::localized("The download is damaged or has been altered"));
    }
    if (!canReplace(executable)) {
        throw std::runtime_error(Base::localized("This copy has to be updated with your package manager"));
    }
    // A link to the program stays a link.
    const Base::Path file = fs::canonical(executable);
    // Passing on the old mode keeps the program executable.
    Base::writeFileAtomically(file, content, static_cast<unsigned>(fs::status(file).permissions() & fs::perms::all));
}

} // namespace Cavuno::UpdateInstallation

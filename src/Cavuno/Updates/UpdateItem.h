#pragma once

#include "Base/Bytes.h"

namespace Cavuno {

/// One release, as the feed describes it.
struct UpdateItem {
    // Covered by the release's signature.
    std::string version;
    std::string build;
    bool critical = false;
    std::size_t size = 0;
    Base::Bytes sha256 = {};

    // Not covered, so that a release can be mirrored and its notes corrected.
    std::string url = {};
    /// Release notes in HTML.
    std::optional<std::string> description = {};
    /// Always http or https.
    std::optional<std::string> releaseNotesURL = {};
    std::optional<std::string> fullReleaseNotesURL = {};

    [[nodiscard]] std::optional<std::string> notesLink() const {
        return fullReleaseNotesURL ? fullReleaseNotesURL : releaseNotesURL;
    }

    bool operator==(const UpdateItem&) const = default;
};

/// The user's answer to a found update.
enum class UpdateChoice { skip, install, dismiss };

} // namespace Cavuno

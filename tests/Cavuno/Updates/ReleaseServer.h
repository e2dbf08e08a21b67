#pragma once

#include "Platform/ApplicationConfiguration.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

namespace Testing {

/// A publisher: a new key, and a web server on loopback with the releases that scripts/sign-release has signed.
class ReleaseServer {
public:
    ReleaseServer();

    /// The release's file holds "program <version>". `options` are further ones for the script.
    void publish(const std::string& version, const std::string& build, const std::vector<std::string>& options = {});
    void changeKey();
    void stop();

    /// Trusts the first key that a release was signed with.
    Platform::ApplicationConfiguration configuration;

    [[nodiscard]] Base::Path feedFile() const { return folder_ / "feed.json"; }
    [[nodiscard]] Base::Path releaseFile(const std::string& version) const { return folder_ / version; }

private:
    TemporaryFolder folder_;
    TemporaryFolder secrets_;
    Process server_;
    std::string url_;
};

} // namespace Testing

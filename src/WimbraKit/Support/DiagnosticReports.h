#pragma once

#include "Platform/DiagnosticSource.h"
#include "Platform/Folders.h"

namespace WimbraKit {

/// Keeps the newest diagnostic payloads as JSON files that the user can look at and send on. The folder is its whole
/// state, so any thread may use it.
class DiagnosticReports {
public:
    DiagnosticReports(Base::Path directory, int limit);

    [[nodiscard]] static Base::Path defaultDirectory(const Platform::Folders& folders);

    /// Saves what `source` has recorded about earlier runs.
    void start(Platform::DiagnosticSource& source) const;

    /// Saves a payload, once, and answers whether it is on disk.
    bool didReceive(const Platform::DiagnosticPayload& payload) const;

    /// Newest first.
    [[nodiscard]] std::vector<Base::Path> reports() const;

    [[nodiscard]] const Base::Path& directory() const { return directory_; }
    [[nodiscard]] int limit() const { return limit_; }

private:
    void prune() const;

    Base::Path directory_;
    int limit_;
};

} // namespace WimbraKit

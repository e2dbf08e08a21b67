#pragma once

#include "Platform/Folders.h"

namespace Testing {

/// A new empty folder, removed with all that it holds.
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    [[nodiscard]] const Base::Path& path() const { return path_; }
    [[nodiscard]] Base::Path operator/(const Base::Path& name) const { return path_ / name; }

    /// A user's standard folders, inside this one.
    [[nodiscard]] Platform::Folders folders() const;

private:
    Base::Path path_;
};

/// The file's content; empty when it does not exist.
[[nodiscard]] std::string readText(const Base::Path& path);
void writeText(const Base::Path& path, std::string_view text);

} // namespace Testing

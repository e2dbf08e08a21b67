#pragma once

#include "Base/Files.h"

#include <functional>

/// Earlier releases were installed as a bundle with another name.
namespace WimbraKit::AppRelocation {

constexpr std::string_view legacyName = "Glissark Host.app";
constexpr std::string_view currentName = "Cavuno.app";

struct Action {
    /// Absent to stay.
    std::optional<Base::Path> moveTo;

    bool operator==(const Action&) const = default;
};

/// Moves only a bundle of the old name that lies directly in an Applications folder, and never onto another.
[[nodiscard]] Action action(const Base::Path& bundleURL, const Base::Path& homeDirectory,
                            const std::function<bool(const Base::Path&)>& exists);

} // namespace WimbraKit::AppRelocation

/*
 * Decides whether a bundle with the old name should move, and leaves the move itself to the
 * caller.
 */
#include "WimbraKit/Support/AppRelocation.h"

namespace WimbraKit::AppRelocation {

Action action(const Base::Path& bundleURL, const Base::Path& homeDirectory,
              const std::function<bool(const Base::Path&)>& exists) {
    // Appending nothing gives every form one trailing slash, which `parent_path` then takes off.
    const Base::Path bundle = (bundleURL / "").lexically_normal().parent_path();
    if (bundle.filename() != legacyName) {
        return {};
    }
    std::error_code ignored;
    const Base::Path folder = bundle.parent_path();
    // If the home directory cannot be resolved, the result is the relative path "Applications",
    // which no absolute folder equals, so the bundle stays.
    if (folder != "/Applications" &&
        folder != std::filesystem::weakly_canonical(homeDirectory, ignored) / "Applications") {
        return {};
    }
    const Base::Path target = folder / currentName;
    return exists(target) ? Action{} : Action{target};
}

} // namespace WimbraKit::AppRelocation

#pragma once

#include "Platform/InputSources.h"
#include "Platform/UserDefaults.h"

namespace Cavuno {

/// Switches the desktop to a viewer's keyboard layout and puts the user's own back. What to put back is stored before
/// anything changes, so that it survives a crash. `HostControl` owns the one switcher. Main thread only.
class KeyboardLayoutSwitcher {
public:
    KeyboardLayoutSwitcher(Platform::InputSources& sources, Platform::UserDefaults& defaults)
        : sources_(sources), defaults_(defaults) {}

    /// Answers whether the layout is now selected. If it is not, the user's own has been put back.
    [[nodiscard]] bool select(std::string_view id);

    /// Undoes every switch so far, also those of an earlier run.
    void restore();

private:
    void disable(const std::string& id);

    Platform::InputSources& sources_;
    Platform::UserDefaults& defaults_;
};

} // namespace Cavuno

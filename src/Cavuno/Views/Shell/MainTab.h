#pragma once

#include "Base/Observed.h"
#include "Platform/UserDefaults.h"

namespace Cavuno {

enum class MainTab { share, connect };

/// The main window's tab, kept across runs. The panel sets it too, to choose what the window opens on.
class MainTabSetting {
public:
    explicit MainTabSetting(Platform::UserDefaults& defaults);

    /// An observable read.
    [[nodiscard]] MainTab get() const { return *tab_; }
    void set(MainTab tab);

private:
    Platform::UserDefaults& defaults_;
    Base::Observed<MainTab> tab_;
};

} // namespace Cavuno

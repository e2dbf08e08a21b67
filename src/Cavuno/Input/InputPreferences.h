#pragma once

#include "Base/Observed.h"
#include "Platform/UserDefaults.h"
#include "WimbraKit/Input/InputSettings.h"

namespace Cavuno {

/// The viewer's `InputSettings`, loaded at construction and saved on every change.
/// The application has one. Main thread only.
class InputPreferences {
public:
    explicit InputPreferences(Platform::UserDefaults& defaults);

    /// Observed.
    [[nodiscard]] const WimbraKit::InputSettings& settings() const { return *settings_; }
    void setSettings(WimbraKit::InputSettings settings);

private:
    Platform::UserDefaults& defaults_;
    Base::Observed<WimbraKit::InputSettings> settings_;
};

} // namespace Cavuno

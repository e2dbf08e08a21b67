#include "Cavuno/Input/InputPreferences.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr std::string_view settingsKey = "inputSettings";
constexpr std::string_view backupKey = "inputSettings.bak";

/// The defaults, with the two preferences that earlier versions kept under keys of their own.
InputSettings migrated(const Platform::UserDefaults& defaults) {
    InputSettings settings;
    settings.showsLatency = defaults.get<bool>("showsLatency").value_or(settings.showsLatency);
    if (const auto mode = fromRawValue(allInputModes, defaults.get<std::string>("inputMode").value_or(""))) {
        settings.inputModes[DeviceClass::pad] = *mode;
    }
    return settings;
}

InputSettings load(Platform::UserDefaults& defaults) {
    if (const auto data = defaults.get<Base::Bytes>(settingsKey)) {
        try {
            return InputSettings::decode(*data);
        } catch (const std::exception&) {
            defaults.set(backupKey, *data);
        }
    }
    return migrated(defaults);
}

} // namespace

InputPreferences::InputPreferences(Platform::UserDefaults& defaults) : defaults_(defaults), settings_(load(defaults)) {}

void InputPreferences::setSettings(InputSettings settings) {
    if (settings_.set(std::move(settings))) {
        defaults_.set(settingsKey, settings_->encode());
    }
}

} // namespace Cavuno

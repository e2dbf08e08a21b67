#include "Cavuno/Input/InputPreferences.h"

#include "Base/Text.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr std::string_view settingsKey = "inputSettings";
constexpr std::string_view backupKey = "inputSettings.bak";

/// A flag that may have been written by hand, as a number or a word.
bool isSet(const Platform::UserDefaults& defaults, std::string_view key) {
    if (const auto text = defaults.get<std::string>(key)) {
        const std::string word = Base::lowercased(*text);
        return word == "yes" || word == "true" || word == "1";
    }
    return defaults.get<bool>(key).value_or(false) || defaults.get<std::int64_t>(key).value_or(0) != 0 ||
           defaults.get<double>(key).value_or(0) != 0;
}

/// The defaults, with the two preferences that earlier versions kept under keys of their own.
InputSettings migrated(const Platform::UserDefaults& defaults) {
    InputSettings settings;
    settings.showsLatency = isSet(defaults, "showsLatency");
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

#include "WimbraKit/Input/InputSettings.h"

#include <algorithm>

namespace WimbraKit {
namespace {

std::vector<KeyRemap> makeDefaultRemaps() {
    using namespace HIDUsage;
    std::vector<KeyRemap> remaps{{{tab, Modifiers::option}, RemoteAction::appSwitcher}};
    int number = 0;
    for (const std::uint16_t key : {digit(1), digit(2), digit(3), digit(4), digit(5), digit(6), digit(7), digit(8),
                                    digit(9), digit(0), minus, equals}) {
        remaps.push_back({{key, Modifiers::function}, KeyChord{functionKey(++number)}});
    }
    std::ranges::copy(InputSettings::displaySwitchRemaps(), std::back_inserter(remaps));
    return remaps;
}

std::vector<KeyChord> makeCapturedShortcuts() {
    using namespace HIDUsage;
    using enum Modifiers;
    std::vector<KeyChord> chords;
    const auto add = [&](Modifiers modifiers, std::initializer_list<std::uint16_t> keys) {
        for (const std::uint16_t key : keys) {
            chords.push_back({key, modifiers});
        }
    };
    for (const char capital : std::string_view("CVXZASFWQNTRP")) {
        add(command, {letter(capital)});
    }
    add(command, {space, comma, graveAccent, backspace});
    for (int value = 1; value <= 9; ++value) {
        add(command, {digit(value)});
    }
    add(shift | command, {letter('Z')});
    add(option | command, {escape, letter('D'), letter('H')});
    add(control | command, {letter('F'), letter('Q'), space});
    for (const std::uint16_t arrow : {rightArrow, leftArrow, downArrow, upArrow}) {
        for (const Modifiers modifiers : {command, option, shift | command, shift | option, control, shift | control}) {
            add(modifiers, {arrow});
        }
    }
    return chords;
}

} // namespace

std::string_view rawValue(InputMode mode) {
    return mode == InputMode::direct ? "direct" : "trackpad";
}

std::string_view rawValue(DeviceClass deviceClass) {
    return deviceClass == DeviceClass::pad ? "pad" : "phone";
}

std::string_view rawValue(PencilMode mode) {
    return std::array{"pointer", "pen", "disabled"}.at(static_cast<std::size_t>(mode));
}

std::string_view rawValue(SwipeDirection direction) {
    return std::array{"up", "down", "left", "right"}.at(static_cast<std::size_t>(direction));
}

std::optional<KeyChord> RemapOutput::chord() const {
    const auto* action = std::get_if<RemoteAction>(this);
    return action ? shortcut(*action) : std::get<KeyChord>(*this);
}

bool RemapOutput::holdsModifiers() const {
    const auto* action = std::get_if<RemoteAction>(this);
    return action && WimbraKit::holdsModifiers(*action);
}

const std::vector<KeyRemap>& InputSettings::defaultRemaps() {
    static const std::vector<KeyRemap> remaps = makeDefaultRemaps();
    return remaps;
}

const std::vector<KeyRemap>& InputSettings::displaySwitchRemaps() {
    static const std::vector<KeyRemap> remaps{
        {{HIDUsage::leftArrow, Modifiers::function}, RemoteAction::previousDisplay},
        {{HIDUsage::rightArrow, Modifiers::function}, RemoteAction::nextDisplay},
    };
    return remaps;
}

const std::map<SwipeDirection, RemoteAction>& InputSettings::defaultGestures() {
    static const std::map<SwipeDirection, RemoteAction> gestures{
        {SwipeDirection::up, RemoteAction::missionControl},
        {SwipeDirection::down, RemoteAction::appExpose},
        {SwipeDirection::left, RemoteAction::spaceRight},
        {SwipeDirection::right, RemoteAction::spaceLeft},
    };
    return gestures;
}

const std::vector<KeyChord>& InputSettings::capturedShortcuts() {
    static const std::vector<KeyChord> chords = makeCapturedShortcuts();
    return chords;
}

InputMode InputSettings::inputMode(DeviceClass deviceClass) const {
    const auto stored = inputModes.find(deviceClass);
    return stored == inputModes.end() ? InputSettings().inputModes.at(deviceClass) : stored->second;
}

KeyboardLayoutMode InputSettings::keyboardLayoutMode(const Base::UUID& host) const {
    const auto stored = keyboardLayouts.find(host.text());
    return stored == keyboardLayouts.end() ? KeyboardLayouts::Automatic{} : stored->second;
}

void InputSettings::setKeyboardLayoutMode(KeyboardLayoutMode mode, const Base::UUID& host) {
    if (std::holds_alternative<KeyboardLayouts::Automatic>(mode)) {
        keyboardLayouts.erase(host.text());
    } else {
        keyboardLayouts.insert_or_assign(host.text(), std::move(mode));
    }
}

bool InputSettings::switchesDisplaysWithGlobe() const {
    return std::ranges::all_of(displaySwitchRemaps(),
                               [&](const KeyRemap& remap) { return std::ranges::count(remaps, remap) > 0; });
}

void InputSettings::setSwitchesDisplaysWithGlobe(bool isOn) {
    for (KeyRemap remap : displaySwitchRemaps()) {
        remap.isEnabled = isOn;
        if (const auto stored = std::ranges::find(remaps, remap.trigger, &KeyRemap::trigger); stored != remaps.end()) {
            *stored = remap;
        } else {
            remaps.push_back(remap);
        }
    }
}

} // namespace WimbraKit

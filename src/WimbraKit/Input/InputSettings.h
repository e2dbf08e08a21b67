#pragma once

#include "WimbraKit/Input/FitMode.h"
#include "WimbraKit/Input/KeyboardLayout.h"
#include "WimbraKit/Input/RemoteAction.h"

#include <map>
#include <set>

namespace WimbraKit {

/// How touch drives the pointer.
enum class InputMode { direct, trackpad };
enum class DeviceClass { pad, phone };
/// What a stylus does.
enum class PencilMode { pointer, pen, disabled };
enum class SwipeDirection { up, down, left, right };

constexpr std::array allInputModes{InputMode::direct, InputMode::trackpad};
constexpr std::array allDeviceClasses{DeviceClass::pad, DeviceClass::phone};
constexpr std::array allPencilModes{PencilMode::pointer, PencilMode::pen, PencilMode::disabled};
constexpr std::array allSwipeDirections{SwipeDirection::up, SwipeDirection::down, SwipeDirection::left,
                                        SwipeDirection::right};

// The stored forms.
[[nodiscard]] std::string_view rawValue(InputMode mode);
[[nodiscard]] std::string_view rawValue(DeviceClass deviceClass);
[[nodiscard]] std::string_view rawValue(PencilMode mode);
[[nodiscard]] std::string_view rawValue(SwipeDirection direction);

/// The one of `cases` that is stored as `text`: `fromRawValue(allFitModes, "fill")`.
template <typename Enum, std::size_t count>
[[nodiscard]] std::optional<Enum> fromRawValue(const std::array<Enum, count>& cases, std::string_view text) {
    for (const Enum each : cases) {
        if (rawValue(each) == text) {
            return each;
        }
    }
    return std::nullopt;
}

/// What a remap produces: an action on the host, or another chord.
struct RemapOutput : std::variant<RemoteAction, KeyChord> {
    using variant::variant;

    /// For an action, its shortcut.
    [[nodiscard]] std::optional<KeyChord> chord() const;
    [[nodiscard]] bool holdsModifiers() const;

    bool operator==(const RemapOutput&) const = default;
};

struct KeyRemap {
    KeyChord trigger;
    RemapOutput output;
    bool isEnabled = true;

    bool operator==(const KeyRemap&) const = default;
};

/// A viewer's input and viewing preferences, for every kind of viewer.
struct InputSettings {
    /// Shortcuts that stay with the viewer's device.
    std::set<KeyChord> keptOnIPad;
    std::vector<KeyRemap> remaps = defaultRemaps();
    std::map<SwipeDirection, RemoteAction> gestures = defaultGestures();
    std::map<DeviceClass, InputMode> inputModes{{DeviceClass::pad, InputMode::direct},
                                                {DeviceClass::phone, InputMode::trackpad}};
    bool naturalScroll = true;
    double scrollSpeed = 1;
    double pointerSpeed = 1;
    PencilMode pencilMode = PencilMode::pen;
    FitMode fitMode = FitMode::fit;
    bool showsLatency = false;
    /// By the text of the host's UUID.
    std::map<std::string, KeyboardLayoutMode> keyboardLayouts;
    std::optional<std::string> rememberedKeyboardLayout;
    AudioRoute audioRoute = AudioRoute::iPad;
    VideoQuality videoQuality = VideoQuality::balanced;
    bool sharesClipboard = true;

    [[nodiscard]] static const std::vector<KeyRemap>& defaultRemaps();
    [[nodiscard]] static const std::vector<KeyRemap>& displaySwitchRemaps();
    [[nodiscard]] static const std::map<SwipeDirection, RemoteAction>& defaultGestures();
    /// The shortcuts that a hardware keyboard sends to the host, unless they are kept.
    [[nodiscard]] static const std::vector<KeyChord>& capturedShortcuts();

    /// Reads what older and newer builds wrote: a damaged field or element falls back on its own.
    /// Throws only when `json` is not a JSON object.
    [[nodiscard]] static InputSettings decode(Base::ByteView json);
    [[nodiscard]] Base::Bytes encode() const;

    [[nodiscard]] bool sendsToMac(KeyChord chord) const { return !keptOnIPad.contains(chord); }
    [[nodiscard]] InputMode inputMode(DeviceClass deviceClass) const;

    [[nodiscard]] KeyboardLayoutMode keyboardLayoutMode(const Base::UUID& host) const;
    void setKeyboardLayoutMode(KeyboardLayoutMode mode, const Base::UUID& host);

    /// Whether Function with an arrow steps through the host's displays.
    [[nodiscard]] bool switchesDisplaysWithGlobe() const;
    void setSwitchesDisplaysWithGlobe(bool isOn);

    bool operator==(const InputSettings&) const = default;
};

} // namespace WimbraKit

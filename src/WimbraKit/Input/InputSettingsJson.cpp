// The stored form of `InputSettings`. Every `read` throws on a value of the wrong form.
#include "Base/Json.h"
#include "WimbraKit/Input/InputSettings.h"

#include <algorithm>

namespace WimbraKit {
namespace {

using Base::Json;

// The key under which a choice keeps the value that its case carries.
constexpr const char* payloadKey = "_0";

/// The result of `read`, or nothing if it fails: one damaged value must not cost the others.
template <typename Read>
auto lossy(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const Json::object_t& object(const Json& json) {
    return json.get_ref<const Json::object_t&>();
}

const Json::array_t& array(const Json& json) {
    return json.get_ref<const Json::array_t&>();
}

template <std::unsigned_integral Number>
Number readWhole(const Json& json) {
    const double value = json.get<double>();
    if (value < 0 || value > std::numeric_limits<Number>::max() || value != std::trunc(value)) {
        throw std::range_error("The number does not fit.");
    }
    return static_cast<Number>(value);
}

template <typename Enum, std::size_t count>
Enum readNamed(const std::array<Enum, count>& cases, const Json& json) {
    return fromRawValue(cases, json.get<std::string>()).value();
}

template <typename Enum, std::size_t count>
Enum readNumbered(const std::array<Enum, count>& cases, const Json& json) {
    return cases.at(readWhole<std::uint8_t>(json));
}

/// A choice is an object with exactly one of its cases' names as a key.
std::string readCaseName(const Json& json, std::initializer_list<const char*> names) {
    const auto isPresent = [&](const char* name) { return json.contains(name); };
    if (std::ranges::count_if(names, isPresent) != 1) {
        throw std::invalid_argument("Invalid number of keys found, expected one.");
    }
    return *std::ranges::find_if(names, isPresent);
}

Json writeCase(const char* name, std::optional<Json> payload = std::nullopt) {
    Json json;
    json[name] = Json::object();
    Base::putOptional(json[name], payloadKey, payload);
    return json;
}

KeyChord readChord(const Json& json) {
    return {readWhole<std::uint16_t>(json.at("key")), Modifiers{readWhole<std::uint8_t>(json.at("modifiers"))}};
}

Json write(KeyChord chord) {
    return {{"key", chord.key}, {"modifiers", chord.modifiers}};
}

RemapOutput readOutput(const Json& json) {
    const std::string name = readCaseName(json, {"action", "chord"});
    const Json& payload = json.at(name).at(payloadKey);
    return name == "action" ? RemapOutput(readNamed(allRemoteActions, payload)) : RemapOutput(readChord(payload));
}

Json write(const RemapOutput& output) {
    const auto* action = std::get_if<RemoteAction>(&output);
    return action ? writeCase("action", Json(rawValue(*action)))
                  : writeCase("chord", write(std::get<KeyChord>(output)));
}

KeyRemap readRemap(const Json& json) {
    return {readChord(json.at("trigger")), readOutput(json.at("output")), json.at("isEnabled").get<bool>()};
}

Json write(const KeyRemap& remap) {
    return {{"trigger", write(remap.trigger)}, {"output", write(remap.output)}, {"isEnabled", remap.isEnabled}};
}

KeyboardLayoutMode readLayoutMode(const Json& json) {
    const std::string name = readCaseName(json, {"automatic", "manual", "typeText"});
    const Json::object_t& fields = object(json.at(name));
    if (name == "manual") {
        return KeyboardLayouts::Manual{fields.at(payloadKey).get<std::string>()};
    }
    return name == "automatic" ? KeyboardLayoutMode(KeyboardLayouts::Automatic{}) : KeyboardLayouts::TypeText{};
}

Json write(const KeyboardLayoutMode& mode) {
    if (const auto* manual = std::get_if<KeyboardLayouts::Manual>(&mode)) {
        return writeCase("manual", Json(manual->id));
    }
    return writeCase(std::holds_alternative<KeyboardLayouts::Automatic>(mode) ? "automatic" : "typeText");
}

std::set<KeyChord> readChords(const Json& json) {
    std::set<KeyChord> chords;
    for (const Json& element : array(json)) {
        chords.insert(readChord(element));
    }
    return chords;
}

// Defaults that a newer build has added join the stored list; one that the user has changed stays changed.
std::vector<KeyRemap> readRemaps(const Json& json) {
    std::vector<KeyRemap> remaps;
    for (const Json& element : array(json)) {
        if (const auto remap = lossy([&] { return readRemap(element); })) {
            remaps.push_back(*remap);
        }
    }
    for (const KeyRemap& remap : InputSettings::defaultRemaps()) {
        if (std::ranges::count(remaps, remap.trigger, &KeyRemap::trigger) == 0) {
            remaps.push_back(remap);
        }
    }
    return remaps;
}

std::map<SwipeDirection, RemoteAction> readGestures(const Json& json) {
    std::map<SwipeDirection, RemoteAction> gestures;
    for (const auto& [key, value] : object(json)) {
        const auto direction = fromRawValue(allSwipeDirections, key);
        const auto action = lossy([&] { return readNamed(allRemoteActions, value); });
        if (direction && action) {
            gestures.emplace(*direction, *action);
        }
    }
    return gestures;
}

std::map<DeviceClass, InputMode> readInputModes(const Json& json) {
    std::map<DeviceClass, InputMode> modes;
    for (const auto& [key, value] : object(json)) {
        modes.emplace(fromRawValue(allDeviceClasses, key).value(), readNamed(allInputModes, value));
    }
    return modes;
}

std::map<std::string, KeyboardLayoutMode> readLayoutModes(const Json& json) {
    std::map<std::string, KeyboardLayoutMode> modes;
    for (const auto& [host, value] : object(json)) {
        if (const auto mode = lossy([&] { return readLayoutMode(value); })) {
            modes.emplace(host, *mode);
        }
    }
    return modes;
}

Json writeList(const auto& elements) {
    Json json = Json::array();
    for (const auto& element : elements) {
        json.push_back(write(element));
    }
    return json;
}

Json writeRawValues(const auto& map) {
    Json json = Json::object();
    for (const auto& [key, value] : map) {
        json[std::string(rawValue(key))] = rawValue(value);
    }
    return json;
}

} // namespace

InputSettings InputSettings::decode(Base::ByteView bytes) {
    const Json json = Base::parseJson(bytes);
    const Json::object_t& fields = object(json);
    const auto read = [&](const char* key, auto& field, auto readValue) {
        if (auto value = lossy([&] { return readValue(fields.at(key)); })) {
            field = std::move(*value);
        }
    };
    const auto flag = [](const Json& value) { return value.get<bool>(); };
    const auto number = [](const Json& value) { return value.get<double>(); };
    const auto text = [](const Json& value) { return value.get<std::string>(); };

    InputSettings settings;
    read("keptOnIPad", settings.keptOnIPad, readChords);
    read("remaps", settings.remaps, readRemaps);
    read("gestures", settings.gestures, readGestures);
    read("inputModes", settings.inputModes, readInputModes);
    read("naturalScroll", settings.naturalScroll, flag);
    read("scrollSpeed", settings.scrollSpeed, number);
    read("pointerSpeed", settings.pointerSpeed, number);
    read("pencilMode", settings.pencilMode, [](const Json& value) { return readNamed(allPencilModes, value); });
    read("fitMode", settings.fitMode, [](const Json& value) { return readNamed(allFitModes, value); });
    read("showsLatency", settings.showsLatency, flag);
    read("keyboardLayouts", settings.keyboardLayouts, readLayoutModes);
    read("rememberedKeyboardLayout", settings.rememberedKeyboardLayout, text);
    read("audioRoute", settings.audioRoute, [](const Json& value) { return readNumbered(allAudioRoutes, value); });
    read("videoQuality", settings.videoQuality,
         [](const Json& value) { return readNumbered(allVideoQualities, value); });
    read("sharesClipboard", settings.sharesClipboard, flag);
    return settings;
}

Base::Bytes InputSettings::encode() const {
    Json layouts = Json::object();
    for (const auto& [host, mode] : keyboardLayouts) {
        layouts[host] = write(mode);
    }
    Json json{
        {"keptOnIPad", writeList(keptOnIPad)},  {"remaps", writeList(remaps)},
        {"gestures", writeRawValues(gestures)}, {"inputModes", writeRawValues(inputModes)},
        {"naturalScroll", naturalScroll},       {"scrollSpeed", scrollSpeed},
        {"pointerSpeed", pointerSpeed},         {"pencilMode", rawValue(pencilMode)},
        {"fitMode", rawValue(fitMode)},         {"showsLatency", showsLatency},
        {"keyboardLayouts", layouts},           {"audioRoute", audioRoute},
        {"videoQuality", videoQuality},         {"sharesClipboard", sharesClipboard},
    };
    Base::putOptional(json, "rememberedKeyboardLayout", rememberedKeyboardLayout);
    return Base::encodeJson(json);
}

} // namespace WimbraKit

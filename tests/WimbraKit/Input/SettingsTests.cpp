#include "WimbraKit/Input/InputSettings.h"
#include "WimbraKit/Input/InputSourceSwitch.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using namespace KeyboardLayouts;

InputSettings decode(std::string_view json) {
    return InputSettings::decode(Base::asBytes(json));
}

TEST(InputSettings, ReadsTheStoredFormOfEveryFieldAndWritesItBack) {
    const InputSettings settings = decode(R"({
        "keptOnIPad": [{"key": 20, "modifiers": 10}],
        "remaps": [{"trigger": {"key": 43, "modifiers": 4}, "isEnabled": false,
                    "output": {"chord": {"_0": {"key": 62, "modifiers": 0}}}}],
        "gestures": {"up": "spotlight"}, "inputModes": {"pad": "trackpad"},
        "naturalScroll": false, "scrollSpeed": 2, "pointerSpeed": 0.5, "pencilMode": "disabled",
        "fitMode": "actualSize", "showsLatency": true, "rememberedKeyboardLayout": "id",
        "keyboardLayouts": {"A": {"manual": {"_0": "x"}}, "B": {"typeText": {}}, "C": {"automatic": {}}},
        "audioRoute": 2, "videoQuality": 3, "sharesClipboard": false, "fromANewerBuild": 1})");

    InputSettings expected{.keptOnIPad = {{20, Modifiers::control | Modifiers::command}},
                           .gestures = {{SwipeDirection::up, RemoteAction::spotlight}},
                           .inputModes = {{DeviceClass::pad, InputMode::trackpad}},
                           .naturalScroll = false,
                           .scrollSpeed = 2,
                           .pointerSpeed = 0.5,
                           .pencilMode = PencilMode::disabled,
                           .fitMode = FitMode::actualSize,
                           .showsLatency = true,
                           .keyboardLayouts = {{"A", Manual{"x"}}, {"B", TypeText{}}, {"C", Automatic{}}},
                           .rememberedKeyboardLayout = "id",
                           .audioRoute = AudioRoute::both,
                           .videoQuality = VideoQuality::text,
                           .sharesClipboard = false};
    expected.remaps[0] = {{43, Modifiers::option}, KeyChord{62}, false};
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(InputSettings::decode(settings.encode()), expected);
    EXPECT_EQ(settings.inputMode(DeviceClass::phone), InputMode::trackpad);
}

TEST(InputSettings, ADamagedFieldFallsBackAlone) {
    for (const std::string field : {
             R"("keptOnIPad": [{"key": 4, "modifiers": 0}, {"key": 65540, "modifiers": 0}])",
             R"("keptOnIPad": {"a": {"key": 4, "modifiers": 0}})",
             R"("keptOnIPad": [{"key": 4.5, "modifiers": true}])",
             R"("remaps": [{"trigger": {"key": 4, "modifiers": 0}, "output": {"action": {"_0": "spotlight"}}}])",
             R"("remaps": [{"trigger": {"key": 4, "modifiers": 0}, "isEnabled": true,
                            "output": {"action": {"_0": "spotlight"}, "chord": {"_0": {"key": 4, "modifiers": 0}}}}])",
             R"("remaps": null)",
             R"("gestures": ["up"])",
             R"("inputModes": {"pad": "trackpad", "watch": "direct"})",
             R"("scrollSpeed": "fast", "naturalScroll": 0, "pencilMode": "Pen")",
             R"("audioRoute": 3, "videoQuality": -255, "rememberedKeyboardLayout": 1)",
         }) {
        EXPECT_EQ(decode("{\"showsLatency\": true, " + field + "}"), InputSettings{.showsLatency = true}) << field;
    }
    EXPECT_ANY_THROW(std::ignore = decode("[]"));
}

TEST(InputSettings, ADamagedElementIsDroppedAlone) {
    const InputSettings settings = decode(R"({
        "remaps": [7, {"trigger": {"key": 4, "modifiers": 0}, "isEnabled": true,
                       "output": {"action": {"_0": "missionControl"}}}],
        "gestures": {"up": "spotlight", "sideways": "launchpad", "down": "dance"},
        "keyboardLayouts": {"A": {"typeText": {}}, "B": {"manual": {}}, "C": {}}})");

    ASSERT_EQ(settings.remaps.size(), 16U);
    EXPECT_EQ(settings.remaps[0].output.chord(), (KeyChord{82, Modifiers::control}));
    EXPECT_EQ(settings.remaps[13], (KeyRemap{{46, Modifiers::function}, KeyChord{69}}));
    EXPECT_EQ(settings.gestures.size(), 1U);
    EXPECT_EQ(settings.keyboardLayouts.size(), 1U);
}

TEST(InputSettings, TurningThingsOffAndOnAgainLeavesNoTrace) {
    InputSettings settings;
    const Base::UUID host = Base::UUID::random();
    settings.setSwitchesDisplaysWithGlobe(false);
    settings.setKeyboardLayoutMode(TypeText{}, host);
    settings = InputSettings::decode(settings.encode());
    EXPECT_FALSE(settings.switchesDisplaysWithGlobe());
    EXPECT_EQ(settings.keyboardLayoutMode(host), KeyboardLayoutMode(TypeText{}));

    settings.setSwitchesDisplaysWithGlobe(true);
    settings.setKeyboardLayoutMode(Automatic{}, host);
    EXPECT_TRUE(settings.switchesDisplaysWithGlobe());
    EXPECT_EQ(settings, InputSettings{});

    const auto& captured = InputSettings::capturedShortcuts();
    EXPECT_EQ(std::set(captured.begin(), captured.end()).size(), 57U);
}

TEST(KeyboardLayout, CandidatesFollowLanguageAndRegion) {
    const std::pair<const char*, const char*> cases[] = {
        {"es", "Spanish – ISO;Latin American;"},
        {"es_ES", "Spanish – ISO;"},
        {"es-419", "Latin American;"},
        {"EN--Latn-us", "U.S.;ABC;"},
        {"it-CH", "Italian;"},
        {"ca", "Spanish – ISO;"},
        {"en", ""},
        {"fr-CA", ""},
        {"-", ""},
    };
    for (const auto& [tag, expected] : cases) {
        std::string names;
        for (const KeyboardLayout& layout : KeyboardLayout::candidates(tag)) {
            names += layout.name + ";";
        }
        EXPECT_EQ(names, expected) << tag;
    }
    EXPECT_EQ(KeyboardLayout::named("com.apple.keylayout.Dvorak.").name, "Dvorak");
    EXPECT_EQ(KeyboardLayout::named("..").name, "..");
}

TEST(KeyboardLayout, ARememberedLayoutSettlesOnlyAnOpenQuestion) {
    const std::string abc = "com.apple.keylayout.ABC";
    const std::string german = "com.apple.keylayout.German";
    using Choice = KeyboardLayoutChoice;
    EXPECT_EQ(KeyboardLayout::resolve(Automatic{}, "de-AT", abc), Choice(Match{german}));
    EXPECT_EQ(KeyboardLayout::resolve(Automatic{}, "en-US", abc), Choice(Match{abc}));
    EXPECT_EQ(KeyboardLayout::resolve(Automatic{}, "en-US", german), Choice(Ask{}));
    EXPECT_EQ(KeyboardLayout::resolve(Automatic{}, "ja", german), Choice(Match{german}));
    EXPECT_EQ(KeyboardLayout::resolve(Automatic{}, std::nullopt, std::nullopt), Choice(Ask{}));
    EXPECT_EQ(KeyboardLayout::resolve(Manual{abc}, "de-AT", german), Choice(Match{abc}));
}

TEST(InputSourceSwitch, DisablesWhatItEnabledOnlyWhenAnotherTakesItsPlace) {
    using enum InputSourcePlan;
    const InputSourceInfo sources[] = {{"ours", true, true, true},
                                       {"enabled", true, false, true},
                                       {"installed", false, true, true},
                                       {"locked", false, false, true},
                                       {"palette", true, true, false}};
    const std::pair<const char*, InputSourceSwitch> cases[] = {
        {"ours", {alreadySelected, {}, "ours"}},
        {"enabled", {select, "ours", {}}},
        {"installed", {enableAndSelect, "ours", "installed"}},
        {"locked", {unavailable, {}, "ours"}},
        {"palette", {unavailable, {}, "ours"}},
        {"missing", {unavailable, {}, "ours"}},
    };
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(InputSourceSwitch::selecting(id, sources, "ours", "ours"), expected) << id;
    }
}

} // namespace
} // namespace WimbraKit

/*
 * Checks that a switched keyboard layout can be undone: on success, on failure and after the
 * process was killed. Before the switch, the original layout and the one enabled for it are stored
 * as a record in the user defaults; restore() works from that record and then removes it. The
 * first group of tests uses fake sources, the second a real X server where a witness reads what
 * the keys type, and the last one kills a child process between switch and restore.
 */
#include "Cavuno/Input/KeyboardLayoutSwitcher.h"
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Input/XInputSink.h"
#include "Platform/Linux/Input/XInputSources.h"
#include "Platform/Linux/Input/XKeyboard.h"
#include "WimbraKit/Input/HIDUsage.h"
#include "WimbraKit/Input/KeyboardLayout.h"
#include "Witness.h"
#include "support/CapturedLog.h"
#include "support/FakeInputSources.h"
#include "support/FakeUserDefaults.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

#include <csignal>

namespace Cavuno {
namespace {

using Sources = Testing::FakeInputSources;

constexpr std::string_view recordKey = "keyboardLayoutRestore";

class LayoutSwitcher : public testing::Test {
protected:
    // A missing record and an empty one both read as "", which the tests take to mean that nothing
    // is left to undo.
    [[nodiscard]] std::string record() const {
        return std::string(Base::asText(defaults.get<Base::Bytes>(recordKey).value_or(Base::Bytes{})));
    }

    Testing::CapturedLog log;
    Sources sources;
    Testing::FakeUserDefaults defaults;
    KeyboardLayoutSwitcher switcher{sources, defaults};
};

TEST_F(LayoutSwitcher, KeepsTheFirstOriginalAndDisablesOnlyWhatItEnabled) {
    EXPECT_TRUE(switcher.select(Sources::us));
    // The layout was already selected, so there is nothing to undo and no record is written.
    EXPECT_EQ(record(), "");

    EXPECT_TRUE(switcher.select(Sources::german));
    EXPECT_TRUE(switcher.select(Sources::french));
    EXPECT_TRUE(switcher.select(Sources::french));
    // German is gone again: each switch disables the layout that the previous one enabled, while
    // the record keeps U.S. as the original rather than German.
    EXPECT_EQ(sources.enabled, (Sources::IDs{Sources::us, Sources::french}));
    EXPECT_EQ(record(), R"({"enabled":"com.apple.keylayout.French","original":"com.apple.keylayout.US"})");

    switcher.restore();
    EXPECT_EQ(sources.selected, Sources::us);
    EXPECT_EQ(sources.enabled, Sources::IDs{Sources::us});
    EXPECT_EQ(record(), "");
    EXPECT_TRUE(log.contains("Input source com.apple.keylayout.US restored"));
}

TEST_F(LayoutSwitcher, AFailedSwitchPutsTheUsersLayoutBack) {
    sources.broken = {Sources::french};
    for (const char* id : {Sources::french, "com.apple.keylayout.Klingon"}) {
        // Starting from German shows that a failure goes back to the user's own layout, not to the
        // one selected just before. Its success in the second round shows that a failure leaves
        // the switcher usable.
        ASSERT_TRUE(switcher.select(Sources::german));
        EXPECT_FALSE(switcher.select(id));
        EXPECT_EQ(sources.selected, Sources::us);
        EXPECT_EQ(sources.enabled, Sources::IDs{Sources::us});
        EXPECT_EQ(record(), "");
    }
}

TEST_F(LayoutSwitcher, AFailedRestoreIsNotLoggedAsRestoredNorRetried) {
    ASSERT_TRUE(switcher.select(Sources::german));
    sources.broken = {Sources::us};
    switcher.restore();

    EXPECT_TRUE(log.contains("Restoring com.apple.keylayout.US failed"));
    EXPECT_FALSE(log.contains("restored"));
    // The record goes even though the restore failed, so a later start does not try again.
    EXPECT_EQ(record(), "");
}

TEST_F(LayoutSwitcher, DoesNotSwitchWithoutKnowingTheWayBack) {
    defaults.set(recordKey, Base::toBytes("{\"original\":"));
    // With no current layout to ask and a record cut off in the middle, there is no original to
    // return to, so German is not even enabled.
    sources.selected.reset();
    EXPECT_FALSE(switcher.select(Sources::german));
    EXPECT_EQ(sources.enabled, Sources::IDs{Sources::us});
}

TEST_F(LayoutSwitcher, DoesNotSwitchWhenTheWayBackCannotBeStored) {
    defaults.failure = "No space left on device";
    EXPECT_FALSE(switcher.select(Sources::german));
    EXPECT_EQ(sources.selected, Sources::us);
    EXPECT_EQ(sources.enabled, Sources::IDs{Sources::us});

    // One that the record would not name is given back at once, with those before it.
    defaults.failure.reset();
    ASSERT_TRUE(switcher.select(Sources::german));
    defaults.failure = "No space left on device";
    EXPECT_FALSE(switcher.select(Sources::french));
    EXPECT_EQ(sources.selected, Sources::us);
    EXPECT_EQ(sources.enabled, Sources::IDs{Sources::us});
    EXPECT_TRUE(log.contains("No space left on device"));
}

class LayoutsOnX11 : public testing::Test {
protected:
    /// What a key types; it is named by its letter on a U.S. keyboard.
    [[nodiscard]] std::string typed(char key = 'Y') {
        sink.setKey(WimbraKit::HIDUsage::letter(key), true);
        sink.setKey(WimbraKit::HIDUsage::letter(key), false);
        return witness.takeText(1);
    }

    // The query lists layouts, variants and options but not the active group, so tests that care
    // about the group check typed() or the keyboard as well.
    [[nodiscard]] std::string configuration() { return Testing::run(display.command({"setxkbmap", "-query"})); }

    // Comes first because the members below connect to this server by name and have to be gone
    // before it is.
    Testing::TestDisplay display;
    Testing::Witness witness{display.name()};
    Platform::XInputSink sink{display.name()};
    Platform::XInputSources sources{display.name()};
    Testing::FakeUserDefaults defaults;
    KeyboardLayoutSwitcher switcher{sources, defaults};
};

TEST_F(LayoutsOnX11, RestoringKeepsTheUsersLayoutsOptionsAndGroup) {
    Testing::run(display.command({"setxkbmap", "-layout", "ru,us", "-variant", ",dvorak", "-option", "ctrl:nocaps"}));
    // Makes the second group the active one, so that a restore which merely reset the group to the
    // first would be noticed.
    sources.select("xkb:us:dvorak");
    const std::string before = configuration();
    ASSERT_EQ(typed(), "f");

    ASSERT_TRUE(switcher.select(Sources::german));
    EXPECT_EQ(typed(), "z");
    sink.setKey(WimbraKit::HIDUsage::rightOption, true);
    EXPECT_EQ(typed('Q'), "@");
    sink.setKey(WimbraKit::HIDUsage::rightOption, false);
    sink.typeText("yz@ä日");
    // Five characters but eight bytes in UTF-8: 1 + 1 + 1 + 2 + 3. The text arrives as written
    // although German is active and has no key for the last character.
    EXPECT_EQ(witness.takeText(8), "yz@ä日");

    switcher.restore();
    EXPECT_EQ(typed(), "f");
    EXPECT_EQ(configuration(), before);
}

TEST_F(LayoutsOnX11, EveryCommonLayoutLoadsOneAfterAnother) {
    Testing::run(display.command({"setxkbmap", "ru"}));
    const std::string before = configuration();
    for (const auto& layout : WimbraKit::KeyboardLayout::common()) {
        EXPECT_TRUE(switcher.select(layout.id)) << layout.id;
        EXPECT_EQ(typed(), layout.id == Sources::german ? "z" : "y") << layout.id;
    }
    switcher.restore();
    EXPECT_EQ(typed(), "н");
    EXPECT_EQ(configuration(), before);
}

TEST_F(LayoutsOnX11, OurOwnLayoutGivesUpTheLastGroupButTheUsersDoNot) {
    Testing::run(display.command({"setxkbmap", "-layout", "ru,us,gr"}));
    ASSERT_TRUE(switcher.select(Sources::german));
    // X keeps at most four groups. The user's three and German fill them, so French can only come
    // in by taking German's place.
    EXPECT_TRUE(switcher.select(Sources::french));
    EXPECT_EQ(typed('Q'), "a");
    switcher.restore();

    Testing::run(display.command({"setxkbmap", "-layout", "ru,us,gr,il"}));
    const std::string before = configuration();
    // All four groups now belong to the user. None may be given up, so the switch fails and
    // changes nothing.
    EXPECT_FALSE(switcher.select(Sources::german));
    EXPECT_EQ(configuration(), before);
}

TEST_F(LayoutsOnX11, UnknownAndHostileIdentifiersAreUnavailableAndRunNothing) {
    const Testing::TemporaryFolder folder;
    const std::string touch = "touch " + (folder / "ran").string();
    const std::string before = configuration();
    // The length of 28 keeps the zero byte and the x after it: 26 characters of a valid identifier
    // plus two. Without it the string would end at the zero and name the German layout.
    const std::string identifiers[] = {"de",
                                       "xkb:de:",
                                       "-print",
                                       "com.apple.keylayout.Klingon",
                                       "com.apple.keylayout.German; " + touch,
                                       "$(" + touch + ")",
                                       "com.apple.keylayout.German\"}; include \"../../x",
                                       std::string("com.apple.keylayout.German\0x", 28)};
    for (const std::string& id : identifiers) {
        EXPECT_FALSE(switcher.select(id)) << id;
        // Asks the sources directly as well, so that they have to refuse by themselves and not
        // rely on the switcher.
        EXPECT_THROW(sources.enable(id), std::runtime_error) << id;
    }
    EXPECT_EQ(configuration(), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

TEST(LayoutSwitcherDeathTest, TheNextStartRestoresWhatAKilledRunSwitched) {
    const Testing::TestDisplay display;
    const Testing::TemporaryFolder home;
    const Platform::XConnection x(display.name());
    const Platform::XKeyboard keyboard(x);
    const auto configuration = [&] { return Testing::run(display.command({"setxkbmap", "-query"})); };
    Testing::run(display.command({"setxkbmap", "-layout", "ru,us", "-variant", ",dvorak", "-option", "ctrl:nocaps"}));
    // Groups count from 0, so this is Dvorak, and the restore has to find its way back to a group
    // other than the first.
    keyboard.setGroup(1);
    ASSERT_EQ(keyboard.group(), 1u);
    const std::string before = configuration();

    // The two runs share nothing but the X server and the file of user defaults.
    struct Run {
        Platform::XInputSources sources;
        Platform::FileUserDefaults defaults;
        // Built from the two members above, which is why they are declared first.
        KeyboardLayoutSwitcher switcher{sources, defaults};
    };
    const auto start = [&] {
        // Returned as a temporary, the Run is built in place and never moved, so the switcher's
        // arguments remain the members of the finished object.
        return Run{Platform::XInputSources(display.name()), Platform::FileUserDefaults(home.folders())};
    };
    const auto switchAndDie = [&] {
        Run run = start();
        if (run.switcher.select(Sources::french) && run.switcher.select(Sources::german)) {
            // SIGKILL cannot be caught and runs no destructors, so nothing in the child gets to
            // tidy up. If either select failed, the child would not die of this signal and the
            // expectation below would report it.
            std::raise(SIGKILL);
        }
    };
    EXPECT_EXIT(switchAndDie(), testing::KilledBySignal(SIGKILL), "");
    // The death test ran in a child process, but its changes live on in the X server: French has
    // made way for German, which is group 2 after ru at 0 and us at 1.
    ASSERT_NE(configuration().find("ru,us,de"), std::string::npos);
    ASSERT_EQ(keyboard.group(), 2u);

    // A new Run knows of the switch only through the record in the file.
    start().switcher.restore();
    EXPECT_EQ(configuration(), before);
    EXPECT_EQ(keyboard.group(), 1u);
    // Reads the file through yet another Run, so the record must be gone from disk and not just
    // from memory.
    EXPECT_FALSE(start().defaults.value(recordKey));
}

} // namespace
} // namespace Cavuno

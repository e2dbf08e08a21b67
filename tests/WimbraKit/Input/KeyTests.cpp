/*
 * Checks the steps between a key event of the platform and a message for the host: code tables,
 * chords and their labels, and the translation of X11 and AppKit events. Keys in messages are HID
 * usages, such as 4 for A and 227 for left command. DesktopKeyboard and PasteChord remember what
 * is held, so the order of calls within their tests matters. The remaining tests cover stored
 * action names, key repeat and the watchdog.
 */
#include "Platform/PCKeyCodes.h"
#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Input/InputWatchdog.h"
#include "WimbraKit/Input/KeyRepeat.h"
#include "WimbraKit/Input/MacKeyCodes.h"
#include "WimbraKit/Input/ModifierLatch.h"
#include "WimbraKit/Input/PasteChord.h"
#include "WimbraKit/Input/RemoteAction.h"
#include "WimbraKit/Input/X11Input.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using enum Modifiers;
using Messages::Key;
using Sent = std::vector<Message>;

TEST(KeyCodes, EveryKeyReadsBackAndAPCHasAllOfAMacs) {
    int macKeys = 0;
    for (std::uint16_t usage = 0; usage < 512; ++usage) {
        // Usages 49 and 50 share one key code, which can read back as only one of them, 49.
        const std::uint16_t expected = usage == 50 ? 49 : usage;
        const auto pcCode = Platform::PCKeyCodes::keyCode(usage);
        if (pcCode) {
            EXPECT_EQ(Platform::PCKeyCodes::hidUsage(*pcCode), expected);
        }
        if (const auto macCode = MacKeyCodes::virtualKeyCode(usage)) {
            ++macKeys;
            EXPECT_EQ(MacKeyCodes::hidUsage(*macCode), expected);
            EXPECT_TRUE(pcCode) << usage;
        }
    }
    // Pinning the count catches a lost table entry, which the loop would merely skip.
    EXPECT_EQ(macKeys, 119);
    EXPECT_EQ(MacKeyCodes::virtualKeyCode(231), 54);
    EXPECT_EQ(MacKeyCodes::hidUsage(63), std::nullopt);
    EXPECT_EQ(Platform::PCKeyCodes::keyCode(70), 107) << "Print Screen";
    // A code above 255 must give nothing, not be cut to its low byte and read as 38.
    EXPECT_EQ(Platform::PCKeyCodes::hidUsage(256 + 38), std::nullopt);
}

TEST(KeyChord, PressesItsModifiersAroundItsKey) {
    const Modifiers held = command | shift | function;
    // Modifier keys go up in the reverse order of their presses. Function has no key message of
    // its own and appears only in the modifiers of the others.
    EXPECT_EQ((KeyChord{43, held}.tap()), (Sent{Key{225, true, held}, Key{227, true, held}, Key{43, true, held},
                                                Key{43, false, held}, Key{227, false, held}, Key{225, false, held}}));
}

TEST(KeyChord, Labels) {
    // Usages 30 to 38 are the digits 1 to 9 and 39 is 0, so 38 with shift reads "⇧9"; caps lock is
    // left out. A usage without a name is shown in hexadecimal: 50 is 0x32.
    const std::pair<KeyChord, const char*> cases[] = {
        {*shortcut(RemoteAction::spotlight), "⌘Space"},
        {*shortcut(RemoteAction::notificationCenter), "fn N"},
        {*shortcut(RemoteAction::showDesktop), "F11"},
        {KeyChord::unlockPointer, "⌃⌥⌘L"},
        {{38, shift | capsLock}, "⇧9"},
        {{39}, "0"},
        {{50}, "0x32"},
        {{4096}, "0x1000"},
    };
    for (const auto& [chord, label] : cases) {
        EXPECT_EQ(chord.label(), label);
    }
}

// Names must survive the round trip and match in case, so "Spotlight" with a capital is not found.
TEST(RemoteAction, StoredNamesAreExact) {
    for (const RemoteAction action : allRemoteActions) {
        EXPECT_EQ(remoteAction(rawValue(action)), action);
    }
    EXPECT_EQ(remoteAction("appSwitcher"), RemoteAction::appSwitcher);
    EXPECT_EQ(remoteAction("Spotlight"), std::nullopt);
}

TEST(RemoteAction, AProperNameIsNotReworded) {
    EXPECT_EQ(title(RemoteAction::missionControl), "Mission Control");
}

TEST(DesktopKeyboard, SendsOnlyChangesAndNothingBeforeTheHostIsKnown) {
    DesktopKeyboard keyboard;
    // This press is neither sent nor remembered, which is why the release below sends nothing and
    // the next press counts as new.
    EXPECT_EQ(keyboard.key(4, true, none), Sent{});
    keyboard.hostOS = HostOS::macOS;
    EXPECT_EQ(keyboard.key(4, false, none), Sent{});
    EXPECT_EQ(keyboard.key(4, true, command), (Sent{Key{4, true, command}}));
    // The key is already down, so the repeat is dropped even though its modifiers differ.
    EXPECT_EQ(keyboard.key(4, true, none), Sent{});
}

TEST(DesktopKeyboard, SwapsForOtherHostsAndReleasesModifiersLast) {
    Sent released;
    ModifierLatch latch{[&](const Message& message) { released.push_back(message); }, DesktopKeyboard(HostOS::windows)};
    EXPECT_EQ(latch.desktop.key(227, true, command), (Sent{Key{224, true, control}}));
    EXPECT_EQ(latch.desktop.key(228, true, command | control), (Sent{Key{231, true, command | control}}));
    // 300 is higher than the modifier usages and is pressed last, yet it must be released first.
    // Neither numerical order nor the order of presses would give that result.
    std::ignore = latch.desktop.key(300, true, none);
    latch.releaseAll();
    latch.releaseAll();
    EXPECT_EQ(released, (Sent{Key{300}, Key{224}, Key{231}}));

    const Message key = Key{227, true, command};
    // For Windows the last argument decides: 14 swaps command for control and 13 leaves the
    // message alone. A macOS host gets it unchanged even with 18.
    EXPECT_EQ(DesktopKeyboard::swapped(key, HostOS::windows, 14), Message(Key{224, true, control}));
    EXPECT_EQ(DesktopKeyboard::swapped(key, HostOS::windows, 13), key);
    EXPECT_EQ(DesktopKeyboard::swapped(key, HostOS::macOS, 18), key);
}

TEST(X11Input, CtrlIsCommandOnAMacAndCapsLockIsATap) {
    DesktopKeyboard mac(HostOS::macOS);
    // X11 reports the state from before the event, so the mask is still 0 when Ctrl goes down and
    // still 0x04 when it goes up. The event's own key has to be added or removed. 0x14 is Control
    // plus Mod2, which usually carries Num Lock.
    EXPECT_EQ(X11Input::key({37, 0x00, true}, mac), (Sent{Key{227, true, command}}));
    EXPECT_EQ(X11Input::key({54, 0x14, true}, mac), (Sent{Key{6, true, command}})) << "with Num Lock on";
    EXPECT_EQ(X11Input::key({37, 0x04, false}, mac), (Sent{Key{227, false, none}}));
    // The press alone makes a complete tap, so the release has nothing left to send.
    EXPECT_EQ(X11Input::key({66, 0x00, true}, mac), (Sent{Key{57, true, capsLock}, Key{57, false, capsLock}}));
    EXPECT_EQ(X11Input::key({66, 0x02, false}, mac), Sent{});
    EXPECT_EQ(X11Input::key({0, 0x00, true}, mac), Sent{});
}

TEST(X11Input, TheKeypadSendsWhatNumLockMakesOfIt) {
    DesktopKeyboard keyboard(HostOS::windows);
    constexpr std::uint32_t one = 87, five = 84; // X key codes
    constexpr std::uint32_t kp1 = 0xffb1, kpEnd = 0xff9c, kpBegin = 0xff9d;
    // The state mask stays 0, so the keysym alone tells a digit from navigation. A release follows
    // what its press sent: 89 goes up as 89 although the keysym has meanwhile become End, since
    // otherwise 89 would stay down on the host.
    const auto key = [&](std::uint32_t code, bool isDown, std::uint32_t keysym) {
        return X11Input::key({code, 0x00, isDown, false, keysym}, keyboard);
    };
    EXPECT_EQ(key(one, true, kp1), (Sent{Key{89, true}}));
    EXPECT_EQ(key(one, false, kpEnd), (Sent{Key{89, false}})) << "after Num Lock went off";
    EXPECT_EQ(key(one, true, kpEnd), (Sent{Key{77, true}}));
    EXPECT_EQ(key(one, false, kp1), (Sent{Key{77, false}}));
    EXPECT_EQ(key(five, true, kpBegin), Sent{});
    EXPECT_EQ(key(five, false, kpBegin), Sent{});
    EXPECT_EQ(key(one, true, 0), (Sent{Key{89, true}})) << "typing nothing known";
}

TEST(AppKitInput, TellsTwinModifierKeysApart) {
    EXPECT_EQ(AppKitInput::modifiers(0x230002), shift | capsLock);
    // 60 is the right shift key. 0x20000 says that some shift is down, and the low bits say which:
    // 0x2 left, 0x4 right. Without low bits, as in 0x100000, the general flag is believed; a low
    // bit without the general flag counts as up.
    EXPECT_EQ(AppKitInput::isModifierDown(60, 0x20002), false);
    EXPECT_EQ(AppKitInput::isModifierDown(60, 0x20006), true);
    EXPECT_EQ(AppKitInput::isModifierDown(54, 0x100000), true);
    EXPECT_EQ(AppKitInput::isModifierDown(54, 0x10), false);
    EXPECT_EQ(AppKitInput::isModifierDown(57, 0x10000), std::nullopt);
}

TEST(PasteChord, IsCommandVWithoutControlOrOption) {
    PasteChord chord;
    EXPECT_TRUE(chord.isPaste(Key{25, true, command | shift | capsLock}));
    EXPECT_FALSE(chord.isPaste(Key{25, false, command}));
    EXPECT_FALSE(chord.isPaste(Key{25, true, command | option}));
    // These calls also tell the chord which command keys are held. 231 goes up again but 227 stays
    // down, so the next V is a paste even without command among its modifiers, until reset()
    // forgets it.
    for (const Key key : {Key{227, true}, Key{231, true}, Key{231, false}}) {
        EXPECT_FALSE(chord.isPaste(key));
    }
    EXPECT_TRUE(chord.isPaste(Key{25, true}));
    EXPECT_FALSE(chord.isPaste(Key{25, true, control}));
    chord.reset();
    EXPECT_FALSE(chord.isPaste(Key{25, true}));
}

TEST(InputTiming, RepeatFieldsFallBackSeparatelyAndTheWatchdogNeedsSomethingHeld) {
    // A tick is 15 ms, so 15 ticks make 0.225 s. An interval of 0 is unusable and falls back to
    // the standard one without affecting the delay.
    EXPECT_DOUBLE_EQ(KeyRepeat::fromTicks(15, 0).delay.count(), 0.225);
    EXPECT_EQ(KeyRepeat::fromTicks(15, 0).interval, KeyRepeat::standard.interval);
    EXPECT_EQ(KeyRepeat::fromTicks(std::nullopt, INFINITY), KeyRepeat::standard);

    EXPECT_TRUE(InputWatchdog::shouldRelease(2600ms, true));
    // The limit itself is not enough: at 2500 ms nothing is released yet.
    EXPECT_FALSE(InputWatchdog::shouldRelease(2500ms, true));
    EXPECT_FALSE(InputWatchdog::shouldRelease(3s, false));
}

} // namespace
} // namespace WimbraKit

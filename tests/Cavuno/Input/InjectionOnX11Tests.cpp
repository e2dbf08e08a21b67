// The whole input road, from the viewer's physical keys to what a program on the host's X server sees.
#include "Base/Text.h"
#include "Cavuno/Input/InputInjector.h"
#include "Platform/Linux/Input/XInputSink.h"
#include "Platform/Linux/Input/XKeyboard.h"
#include "Platform/Linux/X11/XItems.h"
#include "WimbraKit/Input/HIDUsage.h"
#include "WimbraKit/Input/X11Input.h"
#include "Witness.h"
#include "support/Await.h"
#include "support/TemporaryFolder.h"
#include "support/TestDisplay.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <csignal>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using Events = std::vector<std::string>;
using Testing::eventually;

constexpr Base::Rect screen{0, 0, 1280, 720};

void setRepeat(const Platform::XConnection& x, std::uint32_t mode) {
    xcb_change_keyboard_control(x.get(), XCB_KB_AUTO_REPEAT_MODE, &mode);
    // Waits for the server to take the change, so that keys sent over another connection
    // afterwards already meet it.
    x.sync();
}

std::string keyMapOf(const Testing::TestDisplay& display) {
    // The key map as text, taken from the server. Comparing two such texts shows whether borrowed
    // keys were given back.
    return Testing::run(display.command({"xkbcomp", "-w", "0", display.name(), "-"}));
}

// Sends keys the way a viewer does and reads what an X client receives. physical() turns an X
// event into messages through viewerKeyboard and hands them to the injector, which drives the
// sink; the witness is a separate client of the same server.
class InjectionOnX11 : public testing::Test {
protected:
    // A stalled test must not see its keys repeat.
    InjectionOnX11() { setRepeat(witness.x(), XCB_AUTO_REPEAT_MODE_OFF); }

    /// A key of the viewer's keyboard, by its kernel code, with the X state from before the event and what it typed.
    void physical(std::uint32_t key, bool isDown, std::uint32_t state = 0, bool isRepeat = false,
                  std::uint32_t keysym = 0) {
        // X key codes are the kernel's plus 8, so KEY_A, 30, is sent as 38. One event can give
        // several messages or none, hence the loop.
        for (const Message& message : X11Input::key({key + 8, state, isDown, isRepeat, keysym}, viewerKeyboard)) {
            const auto& sent = *message.as<Messages::Key>();
            injector.key(sent.code, sent.isDown, sent.modifiers);
        }
    }

    void strike(std::uint32_t key, std::uint32_t state = 0) {
        physical(key, true, state);
        physical(key, false, state);
    }

    // X reports the modifiers from before an event. The modifier's own press therefore has no
    // mask, while the key and the modifier's release both have it.
    void chord(std::uint32_t modifier, std::uint32_t mask, std::uint32_t key) {
        physical(modifier, true);
        strike(key, mask);
        physical(modifier, false, mask);
    }

    void useLayout(const std::string& layout) { Testing::run(display.command({"setxkbmap", layout})); }

    // Declared first because the witness and the sink connect to it by name, and destroyed last,
    // after both have let go of it.
    Testing::TestDisplay display;
    Testing::Witness witness{display.name()};
    Testing::ManualExecutor executor;
    Platform::XInputSink sink{display.name()};
    InputInjector injector{executor, sink};
    DesktopKeyboard viewerKeyboard{HostOS::windows};
};

TEST(PointerOnX11, ReachesEveryCornerOfBothMonitorsAndNeverTheNeighbour) {
    Testing::TestDisplay display({.server = Testing::TestDisplay::Server::dummy, .width = 1280, .height = 720});
    Testing::run(display.command({"xrandr", "--addmode", "DUMMY1", "800x600"}));
    // The second monitor touches the right edge of the first but starts 200 pixels lower, so a
    // mix-up of the offsets shows on both axes.
    Testing::run(display.command({"xrandr", "--output", "DUMMY1", "--mode", "800x600", "--pos", "1280x200"}));
    Testing::Witness witness(display.name());
    Testing::ManualExecutor executor;
    Platform::XInputSink sink(display.name());
    InputInjector injector(executor, sink);

    for (const Base::Rect bounds : {screen, Base::Rect{1280, 200, 800, 600}}) {
        // A fraction of 1 means the last pixel, not the one after it: 1280 + 800 - 1 gives 2079,
        // and 200 + 600 - 1 gives 799. On the first monitor, 1280 instead of 1279 would already be
        // the neighbour.
        for (const Base::Point corner : {Base::Point{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            injector.pointerMove(corner.x, corner.y, bounds);
        }
    }
    // Ends the list with a known event, so that a stray movement after the corners would take its
    // place and be seen.
    injector.pointerMove(0, 0, screen);

    EXPECT_EQ(witness.take(9), (Events{"move 0,0", "move 1279,0", "move 0,719", "move 1279,719", "move 1280,200",
                                       "move 2079,200", "move 1280,799", "move 2079,799", "move 0,0"}));
}

// Each column and each row, at the point that a viewer at 1:1 sends for it, through the float of the wire.
TEST(PointerOnX11, EveryPixelOfTheCommonScreenSizesIsReachedExactly) {
    for (const auto [width, height] : {std::pair{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}}) {
        const Testing::TestDisplay display({.width = width, .height = height});
        Testing::Witness witness(display.name());
        Testing::ManualExecutor executor;
        Platform::XInputSink sink(display.name());
        InputInjector injector(executor, sink);

        Events expected;
        const auto move = [&](int x, int y) {
            // The fraction loses digits as a float, so multiplying it by the size again can land
            // slightly beside the pixel. Column 1365 of 1366 must still come out as 1365.
            injector.pointerMove(float(double(x) / width), float(double(y) / height),
                                 {0, 0, double(width), double(height)});
            expected.push_back(fmt::format("move {},{}", x, y));
        };
        for (int x = 0; x < width; ++x) {
            // The row changes with each column, so no two moves in a row go to the same point. At
            // 1366 by 768 it runs from 767 down to 0 and starts again at 767 for column 768.
            move(x, height - 1 - x % height);
        }
        for (int y = 0; y < height; ++y) {
            // The row also serves as the column, which works because these screens are wider than
            // high.
            move(y, y);
        }
        EXPECT_EQ(witness.take(expected.size()), expected) << width << " wide";
    }
}

TEST_F(InjectionOnX11, ButtonsClickDragAndDoubleClick) {
    // Left comes twice for the double click. X numbers the middle button 2 and the right one 3, so
    // the expected numbers follow that order.
    for (const MouseButton button : {MouseButton::left, MouseButton::left, MouseButton::middle, MouseButton::right}) {
        injector.pointerButton(button, true);
        injector.pointerButton(button, false);
    }
    EXPECT_EQ(witness.take(8), (Events{"+1", "-1", "+1", "-1", "+2", "-2", "+3", "-3"}));

    injector.pointerButton(MouseButton::left, true);
    // Movement counts as a drag only between the press and the release, so this also shows that
    // moves and buttons keep their order.
    injector.pointerMove(0.25, 0.5, screen);
    injector.pointerButton(MouseButton::left, false);
    injector.pointerMove(0.75, 0.5, screen);
    EXPECT_EQ(witness.take(4), (Events{"+1", "drag 320,360", "-1", "move 960,360"}));
}

TEST_F(InjectionOnX11, OneNotchOfTheViewersWheelIsOneNotchOnEitherAxis) {
    // One notch is 120 units. X has no wheel events but uses buttons: 4 and 5 for up and down, 6
    // and 7 for the horizontal axis.
    for (const Base::Point angle : {Base::Point{0, 120}, {0, -120}, {120, 0}, {-120, 0}}) {
        injector.scroll(*X11Input::wheel(angle.x, angle.y));
    }
    for (int step = 0; step < 120; ++step) {
        // 120 steps of one unit add up to a single notch. Steps rounded one by one would give none
        // or far too many, and the move at the end shows that nothing is left over.
        injector.scroll(*X11Input::wheel(0, 1)); // A high-resolution wheel.
    }
    injector.pointerMove(0, 0, screen);

    EXPECT_EQ(witness.take(11), (Events{"+4", "-4", "+5", "-5", "+6", "-6", "+7", "-7", "+4", "-4", "move 0,0"}));
}

TEST_F(InjectionOnX11, CtrlArrivesAsCtrlAndSuperAsSuper) {
    chord(KEY_LEFTCTRL, XCB_MOD_MASK_CONTROL, KEY_C);
    // The part after the colon is the state from before the event, so the press of Ctrl lacks it
    // and its release has it.
    EXPECT_EQ(witness.take(4), (Events{"+Control_L", "+c:ctrl", "-c:ctrl", "-Control_L:ctrl"}));

    chord(KEY_RIGHTMETA, XCB_MOD_MASK_4, KEY_E);
    EXPECT_EQ(witness.take(4), (Events{"+Super_R", "+e:super", "-e:super", "-Super_R:super"}));

    strike(KEY_V, XCB_MOD_MASK_CONTROL); // Ctrl went down before the viewer's window had the focus.
    // The viewer never sent Ctrl as a key; the state alone tells of it. The injector presses it
    // ahead of the letter and lets go afterwards, since no release of it will ever come.
    EXPECT_EQ(witness.take(4), (Events{"+Control_L", "+v:ctrl", "-v:ctrl", "-Control_L:ctrl"}));
}

TEST_F(InjectionOnX11, ShiftAndAltGrChooseTheLayoutsSymbols) {
    useLayout("de");
    chord(KEY_LEFTSHIFT, XCB_MOD_MASK_SHIFT, KEY_7);
    chord(KEY_RIGHTALT, XCB_MOD_MASK_5, KEY_Q);
    strike(KEY_102ND);

    EXPECT_EQ(witness.takeText(3), "/@<");
    // A plain "+at" has no modifier after a colon. With Alt held as well, programs would take the
    // key for a shortcut instead of typing the sign.
    EXPECT_EQ(std::ranges::count(witness.events, "+at"), 1) << "AltGr must not bring Alt with it";
}

TEST_F(InjectionOnX11, CapsLockFollowsTheViewerAndIsGivenBack) {
    strike(KEY_CAPSLOCK);
    strike(KEY_A, XCB_MOD_MASK_LOCK);
    strike(KEY_CAPSLOCK, XCB_MOD_MASK_LOCK);
    strike(KEY_B);
    strike(KEY_C, XCB_MOD_MASK_LOCK); // It was switched on in another window.
    // The b is small because the second strike switched the lock off. The C is large although no
    // Caps Lock key came before it: the state sent with the letter was enough.
    EXPECT_EQ(witness.takeText(3), "AbC");

    injector.releaseAll();
    // Asked over the witness's connection while the change is made over the sink's, so it may take
    // a moment to show.
    EXPECT_TRUE(eventually([&] { return !Platform::XKeyboard(witness.x()).isCapsLocked(); }));
}

TEST_F(InjectionOnX11, TheKeypadTypesWhatItTypesAtTheViewerWhateverEitherNumLock) {
    const Platform::XKeyboard hostKeyboard(witness.x());
    // The host's lock is on while the viewer's is off, so the first keys would type digits if just
    // their position were sent.
    hostKeyboard.setLocked(Platform::KeyLock::numLock, true);
    witness.x().sync();
    const auto keypad = [&](std::uint32_t key, std::uint32_t state, xkb_keysym_t typed) {
        // The symbol typed at the viewer goes along, because the position alone doesn't tell End
        // from 1.
        physical(key, true, state, false, typed);
        physical(key, false, state, false, typed);
    };
    constexpr std::uint32_t numLock = XCB_MOD_MASK_2;

    keypad(KEY_KP1, 0, XKB_KEY_KP_End);
    keypad(KEY_KP8, 0, XKB_KEY_KP_Up);
    keypad(KEY_KP5, 0, XKB_KEY_KP_Begin);
    keypad(KEY_KP1, numLock, XKB_KEY_KP_1);
    physical(KEY_LEFTSHIFT, true);
    keypad(KEY_KPDOT, XCB_MOD_MASK_SHIFT | numLock, XKB_KEY_KP_Delete); // Shift undoes Num Lock.
    physical(KEY_LEFTSHIFT, false, XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(witness.take(10),
              (Events{"+End", "-End", "+Up", "-Up", "+KP_1", "-KP_1", "+Shift_L", "+Delete", "-Delete", "-Shift_L"}));

    hostKeyboard.setLocked(Platform::KeyLock::numLock, false); // Someone at the host switches it off.
    witness.x().sync();
    keypad(KEY_KP0, numLock, XKB_KEY_KP_0);
    EXPECT_EQ(witness.take(2), (Events{"+KP_0", "-KP_0"}));
    injector.releaseAll();
    EXPECT_TRUE(eventually([&] { return hostKeyboard.isLocked(Platform::KeyLock::numLock); })) << "given back";
}

TEST_F(InjectionOnX11, ReleasingOneShiftKeepsTheOther) {
    physical(KEY_LEFTSHIFT, true);
    physical(KEY_RIGHTSHIFT, true, XCB_MOD_MASK_SHIFT);
    // Shift is still in the state, as that dates from before this release, and it stays on because
    // of the right key. The injector has to track the two keys apart: the mask alone can't tell
    // which one is held.
    physical(KEY_LEFTSHIFT, false, XCB_MOD_MASK_SHIFT);
    strike(KEY_A, XCB_MOD_MASK_SHIFT);
    physical(KEY_RIGHTSHIFT, false, XCB_MOD_MASK_SHIFT);
    strike(KEY_A);

    EXPECT_EQ(witness.take(8), (Events{"+Shift_L", "+Shift_R", "-Shift_L", "+A", "-A", "-Shift_R", "+a", "-a"}));
}

TEST_F(InjectionOnX11, OnlyTheServerRepeatsAHeldKey) {
    // Undoes what the fixture switched off, as this test is about the server's own repeating.
    setRepeat(witness.x(), XCB_AUTO_REPEAT_MODE_ON);
    const KeyRepeat timing = readKeyRepeat(sink);
    constexpr std::size_t repeats = 10;

    physical(KEY_A, true);
    ASSERT_TRUE(witness.readUntil([&] {
        // The viewer's repeats must be dropped, and advancing the clock must not set off others on
        // the injector's side. Otherwise the letters would come faster than the server's rate,
        // which the check of the time would catch.
        physical(KEY_A, false, 0, /*isRepeat=*/true);
        physical(KEY_A, true, 0, /*isRepeat=*/true);
        executor.advance(1s);
        return witness.text.size() > repeats;
    }));

    // Each repeat is a release and a press. A busy server can only be later than its rate, never earlier.
    const std::chrono::milliseconds elapsed(witness.times[2 * repeats] - witness.times[0]);
    // Event 0 is the first press, and each repeat adds two events, so event 20 is the press of the
    // tenth repeat. Up to there one delay and nine intervals must pass, less 20 ms of tolerance.
    EXPECT_GE(elapsed + 20ms, timing.delay + (repeats - 1) * timing.interval);
    EXPECT_NE(timing, KeyRepeat::standard) << "the timing should be the server's";
}

TEST_F(InjectionOnX11, TextArrivesIntactAndInOrderAndLeavesTheKeyMap) {
    std::string text = "Zy@{é}ÄßÑ€^`~\t日本語 😀👩‍👩‍👧 ";
    for (char32_t character = U'丐'; character < U'丐' + 90; ++character) {
        text += Base::toUTF8(character); // More than there are spare keys.
    }
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        useLayout(layout);
        strike(KEY_1);
        ASSERT_EQ(witness.takeText(1), "1");
        const std::string keyMap = keyMapOf(display);

        injector.text(text);
        // Return and line feed together are one Return, and a line feed alone is another. Escape
        // and the character U+FFFF type nothing, so "Ж", two Returns and the final 2 are left.
        injector.text("Ж\r\n\x1b\uFFFF\n");
        strike(KEY_2);

        const std::string expected = text + "Ж\r\r2";
        EXPECT_EQ(witness.takeText(expected.size()), expected);
        // Characters that the layout lacks are typed by putting them on spare keys for a while.
        // The whole map must be as it was before, in either layout.
        EXPECT_EQ(keyMapOf(display), keyMap);
    }
}

TEST_F(InjectionOnX11, TextIgnoresHeldModifiersAndCapsLockAndKeepsThem) {
    strike(KEY_CAPSLOCK);
    physical(KEY_LEFTCTRL, true, XCB_MOD_MASK_LOCK);
    // Drops the press and release of Caps Lock and the press of Ctrl, so that the next events
    // belong to the text.
    std::ignore = witness.take(3);

    injector.text("q");
    injector.pointerButton(MouseButton::left, true);

    // Ctrl is lifted for the letter, which would otherwise be a shortcut, and pressed again before
    // the click, which needs it. Caps Lock is on, yet the q stays small.
    EXPECT_EQ(witness.take(5), (Events{"-Control_L:ctrl", "+q", "-q", "+Control_L", "+1"}));
    EXPECT_TRUE(Platform::XKeyboard(witness.x()).isCapsLocked());
}

TEST_F(InjectionOnX11, LongTextIsTypedBehindTheCallersBackAndCanBeStopped) {
    // The witness runs on this thread and typing waits for it, so a call that typed would never get this far.
    injector.text(std::string(1'000'000, 'x'));
    ASSERT_TRUE(witness.readUntil([&] { return witness.text.size() >= 2000; }));

    // Has to drop the text still waiting, not just release keys; otherwise the A below would come
    // after a million letters.
    injector.releaseAll();
    strike(KEY_A);

    ASSERT_TRUE(witness.readUntil([&] { return witness.text.ends_with('a'); }));
    EXPECT_LT(witness.text.size(), 3000U);
}

TEST_F(InjectionOnX11, NothingStaysHeldAfterReleaseAllOrTheModifierWatchdog) {
    physical(KEY_LEFTSHIFT, true);
    // The state also claims Ctrl, for which no key was sent, so the injector presses that itself.
    // With Shift, A and the button this makes four events, and all four must be undone.
    physical(KEY_A, true, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL);
    injector.pointerButton(MouseButton::right, true);
    ASSERT_EQ(witness.take(4).size(), 4U);
    ASSERT_TRUE(witness.isAnythingHeld());
    injector.releaseAll();
    // Released in the opposite order of pressing, the modifiers last, so that no key is let go
    // without the modifiers it was pressed with.
    EXPECT_EQ(witness.take(4), (Events{"-3", "-A:ctrl", "-Control_L:ctrl", "-Shift_L"}));
    EXPECT_FALSE(witness.isAnythingHeld());

    physical(KEY_LEFTALT, true);
    // No release arrives, as when the connection to the viewer is lost. The injector's own timeout
    // lets go of the modifier.
    executor.advance(InputInjector::modifierTimeout);
    EXPECT_EQ(witness.take(2), (Events{"+Alt_L", "-Alt_L:alt"}));
    EXPECT_FALSE(witness.isAnythingHeld());
}

TEST_F(InjectionOnX11, ActionsGoThroughTheWindowManager) {
    display.startWindowManager();
    const auto becomes = [&](const char* property, std::uint32_t value) {
        const auto& x = witness.x();
        return eventually([&] { return x.numberProperty(x.root(), x.atom(property)) == value; });
    };
    // Also waits until the window manager is running, since requests sent before that would reach
    // nobody.
    ASSERT_TRUE(becomes("_NET_CURRENT_DESKTOP", 0));

    injector.action(RemoteAction::spaceRight);
    EXPECT_TRUE(becomes("_NET_CURRENT_DESKTOP", 1));
    injector.action(RemoteAction::spaceLeft);
    EXPECT_TRUE(becomes("_NET_CURRENT_DESKTOP", 0));
    injector.action(RemoteAction::showDesktop);
    EXPECT_TRUE(becomes("_NET_SHOWING_DESKTOP", 1));
    injector.action(RemoteAction::showDesktop);
    EXPECT_TRUE(becomes("_NET_SHOWING_DESKTOP", 0));
}

/// GNOME Shell as the actions see it: the window manager's name, and the shortcuts that its settings declare.
class FakeGnomeShell {
public:
    explicit FakeGnomeShell(const Platform::XConnection& x) {
        // A window manager names itself on a small window of its own, to which a property of the
        // root window points. Both parts are needed for the name to be found.
        const xcb_window_t check = Platform::createHiddenWindow(x);
        const xcb_atom_t name = x.atom("_NET_WM_NAME");
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, check, name, x.atom("UTF8_STRING"), 8, 11, "GNOME Shell");
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"),
                            XCB_ATOM_WINDOW, 32, 1, &check);
        x.sync();
    }

    /// Before the process first reads a setting, which fixes where it finds them.
    static void declareShortcuts() {
        // Static, so that the folder lasts until the process ends, since settings may be looked up
        // in it long after this returns.
        static const Testing::TemporaryFolder schemas;
        Testing::writeText(schemas / "org.gnome.shell.keybindings.gschema.xml", R"(<schemalist>
  <schema id="org.gnome.shell.keybindings" path="/org/gnome/shell/keybindings/">
    <key name="toggle-overview" type="as"><default>['&lt;Super&gt;s']</default></key>
    <key name="toggle-message-tray" type="as"><default>['&lt;Super&gt;v', '&lt;Super&gt;m']</default></key>
  </schema>
</schemalist>)");
        // Strict, or a schema that does not parse is left out without a word, and the desktop's own would stand in.
        Testing::run({{"glib-compile-schemas", "--strict", schemas.path().string()}});
        setenv("GSETTINGS_SCHEMA_DIR", schemas.path().c_str(), 1);
        // Keeps the settings in memory, so that the shortcuts stored by whoever runs the tests
        // don't override the defaults above.
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }
};

TEST_F(InjectionOnX11, TheOverviewAndTheNotificationsAreTheDesktopsOwnShortcutsInAnyLayout) {
    FakeGnomeShell::declareShortcuts();
    // The shortcuts are declared already, so it is the missing name of the shell that makes this
    // fail.
    EXPECT_FALSE(injector.action(RemoteAction::missionControl)) << "not under another window manager";
    EXPECT_FALSE(injector.action(RemoteAction::notificationCenter));
    EXPECT_FALSE(injector.action(RemoteAction::appExpose));

    const FakeGnomeShell shell(witness.x());
    EXPECT_TRUE(injector.action(RemoteAction::missionControl));
    EXPECT_EQ(witness.take(4), (Events{"+Super_L", "+s:super", "-s:super", "-Super_L:super"}));

    // Another layout has these letters on other keys. The shortcut must be looked up by its
    // symbol, as the key of a US keyboard would give a different letter here.
    Testing::run(display.command({"setxkbmap", "us", "-variant", "dvorak"}));
    EXPECT_TRUE(injector.action(RemoteAction::notificationCenter));
    EXPECT_FALSE(injector.action(RemoteAction::appExpose));
    // Of the two shortcuts for the notifications, the first is used. There is none for the action
    // refused in between, and the events show that it pressed nothing.
    EXPECT_EQ(witness.take(4), (Events{"+Super_L", "+v:super", "-v:super", "-Super_L:super"}));
    EXPECT_FALSE(witness.isAnythingHeld());
}

/// Lets a process of its own use a sink until `hasTakenEffect`, and kills it.
void killWhileUsing(const std::string& displayName, const std::function<void(Platform::InputSink&)>& use,
                    const std::function<bool(const Platform::XConnection&)>& hasTakenEffect) {
    // Runs in a child process. SIGKILL ends it without running destructors, so the sink can't tidy
    // up; if the effect never shows, the function returns and the expected signal is missing.
    const auto run = [&] {
        Platform::XInputSink sink(displayName);
        // A second connection, so that the effect is seen at the server and not assumed from what
        // the sink has sent.
        const Platform::XConnection x(displayName);
        use(sink);
        if (eventually([&] { return hasTakenEffect(x); })) {
            std::raise(SIGKILL);
        }
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(SIGKILL), "");
}

TEST(InputSinkDeathTest, TheNextStartReleasesWhatAKilledRunHeld) {
    const Testing::TestDisplay display;
    const Testing::Witness witness(display.name());
    killWhileUsing(
        display.name(),
        [](Platform::InputSink& sink) {
            sink.setKey(HIDUsage::leftControl, true);
            sink.setKey(HIDUsage::letter('A'), true);
            sink.setButton(Platform::PointerButton::left, true);
        },
        [](const Platform::XConnection& x) {
            // The button is pressed last, so once the server shows it the two keys are down as
            // well.
            return (x.call(xcb_query_pointer, xcb_query_pointer_reply, x.root())->mask & XCB_BUTTON_MASK_1) != 0;
        });
    ASSERT_TRUE(witness.isAnythingHeld());

    {
        Platform::XInputSink restarted(display.name());
        // Checked without waiting: the constructor has to be done with the release before it
        // returns.
        EXPECT_FALSE(witness.isAnythingHeld());
        restarted.setKey(HIDUsage::leftShift, true);
        EXPECT_TRUE(eventually([&] { return witness.isAnythingHeld(); }));
    }
    // An orderly end releases what is held too, here through the destructor.
    EXPECT_FALSE(witness.isAnythingHeld()) << "after quitting";
}

TEST(InputSinkDeathTest, TheNextStartReturnsTheKeysThatAKilledRunBorrowed) {
    const Testing::TestDisplay display;
    // This witness is never read, so the typing that waits for it stops halfway, with the borrowed
    // keys still changed.
    const Testing::Witness neverAnswers(display.name());
    const std::string keyMap = keyMapOf(display);
    killWhileUsing(
        display.name(), [](Platform::InputSink& sink) { sink.typeText("日本語"); },
        [](const Platform::XConnection& x) {
            // The note of borrowed keys is on the root window, which belongs to the server and so
            // outlasts the killed process. There the next start finds it.
            return x.property(x.root(), x.atom("_CAVUNO_BORROWED_KEYS")).value_or("").size() == 2;
        });
    // Without a map that really was changed, the comparison at the end would prove nothing.
    ASSERT_NE(keyMapOf(display), keyMap);

    const Platform::XInputSink restarted(display.name());
    EXPECT_EQ(keyMapOf(display), keyMap);
}

TEST(InputSinkDeathTest, TheNextStartGivesBackTheLocksThatAKilledRunChanged) {
    const Testing::TestDisplay display;
    const Testing::Witness neverAnswers(display.name());
    const Platform::XKeyboard keyboard(neverAnswers.x());
    const auto isLocked = [](const Platform::XConnection& x) { return Platform::XKeyboard(x).isCapsLocked(); };

    // Following the viewer's locks.
    for (const Platform::KeyLock lock : Platform::allKeyLocks) {
        killWhileUsing(
            display.name(), [&](Platform::InputSink& sink) { sink.setLock(lock, true); },
            [&](const Platform::XConnection& x) { return Platform::XKeyboard(x).isLocked(lock); });
        ASSERT_TRUE(keyboard.isLocked(lock));
        // Made and destroyed at once: starting is enough to put the lock back.
        Platform::XInputSink(display.name());
        EXPECT_FALSE(keyboard.isLocked(lock));
    }

    // Typing, which unlocks for as long as it types.
    keyboard.setCapsLocked(true);
    neverAnswers.x().sync();
    // Long enough that the typing is still under way, with Caps Lock off, when the process is
    // killed.
    killWhileUsing(
        display.name(), [](Platform::InputSink& sink) { sink.typeText(std::string(100'000, 'x')); },
        [&](const Platform::XConnection& x) { return !isLocked(x); });
    ASSERT_FALSE(keyboard.isCapsLocked());
    Platform::XInputSink(display.name());
    EXPECT_TRUE(keyboard.isCapsLocked());
}

TEST(InputSink, SaysSoWhenTheServerTakesNoInput) {
    const Testing::TestDisplay display({.arguments = {"-extension", "XTEST"}});
    // Once a server without the extension for injecting input, and once no server at all. In both
    // cases the calls must return quietly, and isAvailable() is what tells.
    for (const std::string& name : {display.name(), std::string("not a display")}) {
        Platform::XInputSink sink(name);
        sink.setKey(HIDUsage::space, true);
        sink.typeText("é");
        EXPECT_FALSE(sink.isAvailable());
    }
}

} // namespace
} // namespace Cavuno

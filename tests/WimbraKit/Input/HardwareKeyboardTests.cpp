/*
 * Feeds key events to KeyRemapper, DeadKeyComposer and HardwareKeyboard and compares the messages
 * that each call returns for the host. All three keep state between calls, so the steps of a test
 * build on one another and can't be reordered. HardwareKeyboard is tested for what it adds: typing
 * as text, a local chord that is hidden from the host, and shortcuts that arrive both as commands
 * and as key presses. The final test replaces fixed expectations with random sequences and one
 * rule, that no key stays down on the host.
 */
#include "WimbraKit/Input/HardwareKeyboard.h"

#include <gtest/gtest.h>

#include <random>

namespace WimbraKit {
namespace {

using namespace HIDUsage;
using enum Modifiers;
using Sent = std::vector<Message>;

constexpr std::uint16_t a = letter('A');
constexpr std::uint16_t j = letter('J');
constexpr std::uint16_t l = letter('L');
constexpr std::uint16_t q = letter('Q');

const KeyRemap toEndOfText{{j, control}, KeyChord{downArrow, command}};

Message down(std::uint16_t code, Modifiers modifiers = none) {
    return Messages::Key{code, true, modifiers};
}

Message up(std::uint16_t code, Modifiers modifiers = none) {
    return Messages::Key{code, false, modifiers};
}

struct Step {
    Message event;
    Sent expected;
};

// The event only carries the arguments for handle(), so it must be a Key; std::get throws for
// another kind of message. The pointer difference gives the index of the step that failed.
void expectSteps(KeyRemapper& remapper, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        const auto& [code, isDown, modifiers] = std::get<Messages::Key>(step.event);
        EXPECT_EQ(remapper.handle(code, isDown, modifiers), step.expected) << "step " << &step - steps.begin();
    }
}

void expectSteps(HardwareKeyboard& keyboard, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        const auto& [code, isDown, modifiers] = std::get<Messages::Key>(step.event);
        EXPECT_EQ(keyboard.press(code, isDown, modifiers), step.expected) << "step " << &step - steps.begin();
    }
}

// Control goes out at once, before J can show that a remap is meant, so the remap first takes it
// back and then presses command. Control stays hidden while it is physically held: A goes out
// without it, and its real release sends nothing because the host has already seen one.
TEST(KeyRemapper, HidesTheTriggersModifiersAndPressesTheOutputs) {
    KeyRemapper remapper({toEndOfText});
    expectSteps(remapper,
                {
                    {down(leftControl, control), {down(leftControl, control)}},
                    {down(j, control), {up(leftControl), down(leftCommand, command), down(downArrow, command)}},
                    {up(j, control), {up(downArrow, command), up(leftCommand, command)}},
                    {down(a, control), {down(a)}},
                    {up(a, control), {up(a)}},
                    {up(leftControl), {}},
                });
    EXPECT_EQ(remapper.reset(), Sent{});
}

// Command stays down between the two tabs, which keeps the switcher open. Releasing the left
// option changes nothing while the right one, also part of the trigger, is held. Until then J goes
// out with command instead of being remapped to escape; only the last option key releases command.
TEST(KeyRemapper, TheSwitcherStaysOpenUntilTheLastTriggerKeyIsReleased) {
    KeyRemapper remapper({{{tab, option}, RemoteAction::appSwitcher}, {{j, option}, KeyChord{escape}}});
    expectSteps(remapper, {
                              {down(leftOption, option), {down(leftOption, option)}},
                              {down(rightOption, option), {down(rightOption, option)}},
                              {down(tab, option),
                               {up(leftOption), up(rightOption), down(leftCommand, command), down(tab, command)}},
                              {up(tab, option), {up(tab, command)}},
                              {down(tab, option), {down(tab, command)}},
                              {up(tab, option), {up(tab, command)}},
                              {up(leftOption, option), {}},
                              {down(j, option), {down(j, command)}},
                              {up(j, option), {up(j, command)}},
                              {up(rightOption), {up(leftCommand)}},
                          });
}

// J skips the first remap, whose trigger asks for caps lock, and the second, which is disabled;
// the third wins over the fourth. Caps lock in the event doesn't prevent the match and is carried
// on to the output. An action without a chord is sent once, with nothing on release, and a
// modifier key as trigger isn't remapped.
TEST(KeyRemapper, TheFirstEnabledRemapWinsWhateverCapsLockSays) {
    KeyRemapper remapper({
        {{j, capsLock}, KeyChord{tab}},
        {{j}, KeyChord{escape}, false},
        {{j}, RemoteAction::missionControl},
        {{j}, KeyChord{space}},
        {{a, function}, RemoteAction::nextDisplay},
        {{leftShift, shift}, KeyChord{escape}},
    });
    const Modifiers carried = control | capsLock;
    expectSteps(remapper, {
                              {down(j, capsLock), {down(leftControl, carried), down(upArrow, carried)}},
                              {up(j, capsLock), {up(upArrow, carried), up(leftControl, carried)}},
                              {down(a, function), {Messages::Action{RemoteAction::nextDisplay}}},
                              {up(a, function), {}},
                              {down(a), {down(a)}},
                              {down(leftShift, shift), {down(leftShift, shift)}},
                          });
}

// The second press arrives without a release in between and goes out as J itself. The host then
// holds both J and escape, so the one release has to lift both.
TEST(KeyRemapper, ARemappedKeyThatRepeatsGoesOutPlainAndIsReleasedBothWays) {
    KeyRemapper remapper({{{j}, KeyChord{escape}}});
    expectSteps(remapper, {{down(j), {down(escape)}}, {down(j), {down(j)}}, {up(j), {up(j), up(escape)}}});
}

// With option as trigger, command waits for the option key's release. No key press announced the
// function modifier here, so there is no such release to wait for and command goes up together
// with tab.
TEST(KeyRemapper, ASwitcherTriggerWithoutAModifierKeyDoesNotHoldCommandForEver) {
    KeyRemapper remapper({{{tab, function}, RemoteAction::appSwitcher}});
    expectSteps(remapper, {
                              {down(tab, function), {down(leftCommand, command), down(tab, command)}},
                              {up(tab, function), {up(tab, command), up(leftCommand, command)}},
                          });
}

TEST(KeyRemapper, ResetReleasesKeysBeforeModifiersAndNothingHidden) {
    KeyRemapper remapper({toEndOfText});
    for (const std::uint16_t code : {leftControl, j, a, rightShift}) {
        (void)remapper.handle(code, true, control);
    }
    // Left control is missing because the remap of J already released it on the host. The down
    // arrow and command are listed instead of J, as they are what the host holds.
    EXPECT_EQ(remapper.reset(), (Sent{up(a), up(downArrow), up(leftCommand), up(rightShift)}));
    EXPECT_EQ(remapper.reset(), Sent{});
    // A reset clears what is held but keeps the configured remaps.
    EXPECT_EQ(remapper.remaps, std::vector{toEndOfText});
}

TEST(DeadKeyComposer, JoinsAnAccentToTheNextCharacterWhereItCan) {
    // Where no joined character exists, as for "~" and "x", both are typed; a space gives the
    // accent alone. A character that already has an accent, or more than one character, passes
    // unchanged and the accent is lost. So does anything after a dead key text that isn't a single
    // accent, such as "e" or "´´".
    const std::array<std::string_view, 3> cases[] = {
        {"´", "e", "é"}, {"`", "A", "À"}, {"¨", "u", "ü"},  {"^", "o", "ô"},   {"ˆ", "i", "î"},
        {"~", "n", "ñ"}, {"˜", "a", "ã"}, {"^", " ", "^"},  {"~", "x", "~x"},  {"`", "`", "`"},
        {"´", "ê", "ê"}, {"e", "a", "a"}, {"´´", "a", "a"}, {"´", "ab", "ab"}, {"´", "e\u0302", "e\u0302"},
    };
    for (const auto& [dead, following, expected] : cases) {
        DeadKeyComposer composer;
        // A dead key is recognised by empty characters, with its accent in the second argument.
        EXPECT_EQ(composer.compose("", "¨"), "") << "replaced by the next dead key";
        EXPECT_EQ(composer.compose("", dead), "");
        EXPECT_EQ(composer.compose(following, following), expected);
        // The accent is used up by one character, so a following "e" stays plain.
        EXPECT_EQ(composer.compose("e", "e"), "e");
    }
}

TEST(HardwareKeyboard, TypesPrintableKeysAsTextAndEverythingElseAsKeys) {
    struct Case {
        std::uint16_t code;
        Modifiers modifiers;
        std::string characters;
        bool isText;
        Modifiers strip = none;
    };
    // Text needs a printable character from a key that types, without command, control or
    // function. Thus the arrow key is sent as a key despite its "←", as are a tab, a private-use
    // character and an invisible joiner. Stripping option also forces a key, while stripping shift
    // leaves "<" as text.
    const Case cases[] = {
        {a, shift, "A", true},         {a, option | capsLock, "Å", true}, {100, none, "<", true, shift},
        {a, command, "a", false},      {a, control, "a", false},          {a, function, "a", false},
        {a, none, "a", false, option}, {leftArrow, none, "←", false},     {returnKey, none, "x", false},
        {a, none, "\t", false},        {a, option, "\uF8FF", false},      {a, none, "\u200D", false},
    };
    for (const auto& [code, modifiers, characters, isText, strip] : cases) {
        HardwareKeyboard keyboard({});
        keyboard.typesText = true;
        EXPECT_EQ(keyboard.press(code, true, modifiers, characters, "a", strip),
                  Sent{isText ? Messages::Text{characters} : down(code, modifiers)})
            << characters;
        // Text has no counterpart on release, whereas a key that was pressed on the host must be
        // lifted there.
        EXPECT_EQ(keyboard.press(code, false, modifiers), isText ? Sent{} : Sent{up(code, modifiers)});
    }
}

TEST(HardwareKeyboard, ComposesDeadKeysAndPrefersARemapToText) {
    HardwareKeyboard keyboard({});
    keyboard.typesText = true;
    EXPECT_EQ(keyboard.press(graveAccent, true, none, "", "´"), Sent{});
    EXPECT_EQ(keyboard.press(a, true, none, "a", "a"), Sent{Messages::Text{"á"}});

    EXPECT_EQ(keyboard.press(graveAccent, true, none, "", "´"), Sent{});
    // The waiting accent is forgotten without a message, so the next A types "a" and not "á".
    EXPECT_EQ(keyboard.reset(), Sent{});
    EXPECT_EQ(keyboard.press(a, true, none, "a", "a"), Sent{Messages::Text{"a"}});

    keyboard.setSettings({.remaps = {{{a}, KeyChord{escape}}}});
    // The remap wins although "A" could be typed as text.
    EXPECT_EQ(keyboard.press(a, true, capsLock, "A", "a"), Sent{down(escape, capsLock)});
}

TEST(HardwareKeyboard, TheHostHearsNothingOfTheLocalChord) {
    HardwareKeyboard keyboard({});
    keyboard.localChord = KeyChord::unlockPointer;
    const Modifiers three = KeyChord::unlockPointer.modifiers;
    expectSteps(keyboard, {{down(leftCommand), {}}, {down(leftOption, command), {}}, {down(leftControl, three), {}}});
    // All three modifiers of the chord are down, so moving the pointer doesn't send them. With
    // command alone it would, as the next test shows.
    EXPECT_EQ(keyboard.pointerMoved(), Sent{});
    expectSteps(keyboard, {{down(l, three | capsLock), {}}, {up(l, three), {}}, {up(leftOption), {}}});
    EXPECT_EQ(keyboard.pointerMoved(), Sent{});
    expectSteps(keyboard, {{up(leftCommand), {}}, {up(leftControl), {}}});

    // The chord is reported once. After that the same L goes to the host instead of being
    // swallowed.
    EXPECT_EQ(keyboard.takeLocalChord(), KeyChord::unlockPointer);
    EXPECT_EQ(keyboard.takeLocalChord(), std::nullopt);
    expectSteps(keyboard, {{down(l, three), {down(l, three)}}});
}

TEST(HardwareKeyboard, HeldBackModifiersGoOutOnceTheyAreMeantForSomethingElse) {
    HardwareKeyboard armed({});
    armed.localChord = KeyChord::unlockPointer;
    ASSERT_EQ(armed.press(leftCommand, true, command), Sent{});
    const Message held = down(leftCommand, command);

    // Each line works on a copy of armed, so that each starts with command held back and unsent.
    // The held press must come first in the answer, or the host would see A before its modifier.
    EXPECT_EQ(HardwareKeyboard(armed).pointerMoved(), Sent{held});
    EXPECT_EQ(HardwareKeyboard(armed).press(a, true, command), (Sent{held, down(a, command)}));
    EXPECT_EQ(HardwareKeyboard(armed).press(leftShift, true, shift), (Sent{held, down(leftShift, shift)}));
    EXPECT_EQ(HardwareKeyboard(armed).press(leftCommand, false, none), (Sent{held, up(leftCommand)}));
    EXPECT_EQ(HardwareKeyboard(armed).command({a, command}), (Sent{held, down(a, command), up(a, command)}));
    // The host never heard of command, so there is nothing to release.
    EXPECT_EQ(armed.reset(), Sent{});
}

TEST(HardwareKeyboard, TheLocalChordDoesNotSwallowTheReleaseOfAKeyThatTheHostHolds) {
    HardwareKeyboard keyboard({});
    // Control reaches the host before the chord is armed. The chord may therefore swallow L but
    // not control's release, or the host would keep control down.
    expectSteps(keyboard, {{down(leftControl, control), {down(leftControl, control)}}});
    keyboard.localChord = KeyChord{l, control};
    expectSteps(keyboard, {
                              {down(leftControl, control), {down(leftControl, control)}},
                              {down(l, control), {}},
                              {up(leftControl), {up(leftControl)}},
                          });
}

TEST(HardwareKeyboard, ACommandReachesTheHostOnceAndAKeptChordNever) {
    HardwareKeyboard keyboard({.keptOnIPad = {{q, command}, {j, command}}});
    EXPECT_EQ(keyboard.commandChords().size(), 56u);
    EXPECT_EQ(keyboard.command({a, command}), (Sent{down(a, command), up(a, command)}));
    // The same keystroke can arrive as a command and as a press. The press of A after the command
    // is swallowed with its release, whatever caps lock says, but only once: the later press goes
    // out, and the command that follows it is dropped in turn.
    expectSteps(keyboard, {
                              {down(a, command | capsLock), {}},
                              {up(a, command), {}},
                              {down(q, command | function), {}},
                              {up(q, command), {}},
                              {down(j, command), {down(j, command)}}, // Only a captured shortcut can be kept.
                              {down(a, command), {down(a, command)}},
                          });
    EXPECT_EQ(keyboard.command({a, command}), Sent{});
}

/// Plays random events on a few keys that the remaps and the local chord share, and follows what the host holds.
class RandomTypist {
public:
    explicit RandomTypist(unsigned seed) : random_(seed) {}

    // Of 16 equally likely outcomes, five change settings or send something other than a key
    // press, two press a key whether or not it is down, and the remaining nine toggle one, so that
    // presses and releases mix.
    void act() {
        const std::uint16_t code = keys[random_() % keys.size()];
        switch (random_() % 16) {
        case 0: keyboard_.localChord = KeyChord{l, control | option}; break;
        case 1: keyboard_.typesText = !keyboard_.typesText; break;
        case 2: keyboard_.setSettings(random_() % 2 ? settings() : InputSettings()); break;
        case 3: send(keyboard_.pointerMoved()); break;
        case 4: send(keyboard_.command({code, random_() % 2 ? option : modifiersOf(physical_)})); break;
        case 5:
        case 6: press(code, true); break; // Perhaps a repeat.
        default: press(code, !physical_.contains(code));
        }
    }

    void releaseEveryKey() {
        // Each press(…, false) erases its key from physical_, so the loop ends. The order is
        // random because which modifier goes up last can matter.
        while (!physical_.empty()) {
            press(*std::next(physical_.begin(), random_() % physical_.size()), false);
        }
        // Sends whatever is still held back, so that a press going out this late would also show
        // up in onHost_.
        send(keyboard_.sendWaitingModifiers());
    }

    void reset() { send(keyboard_.reset()); }

    [[nodiscard]] const std::set<std::uint16_t>& heldOnHost() const { return onHost_; }

private:
    static constexpr std::array keys{j, l, tab, leftControl, leftOption, rightOption, leftCommand};

    // Tab opens the switcher both with option, which has keys of its own here, and with function,
    // which has none. Command is released differently in these two cases.
    static InputSettings settings() {
        return {.remaps = {toEndOfText,
                           {{tab, option}, RemoteAction::appSwitcher},
                           {{tab, function}, RemoteAction::appSwitcher},
                           {{j, option}, KeyChord{leftShift, control | option}},
                           {{l}, RemoteAction::launchpad}}};
    }

    void press(std::uint16_t code, bool isDown) {
        // The key is tracked first, so that the modifiers passed on already include a modifier key
        // that is just going down and lack one that is going up.
        track(physical_, code, isDown);
        // None of the keys stands for function, so it is mixed in at random, in one of eight
        // events.
        const Modifiers modifiers = modifiersOf(physical_) | (random_() % 8 == 0 ? function : none);
        send(keyboard_.press(code, isDown, modifiers, "x", "x"));
    }

    // Text and actions hold nothing down on the host, so only key messages count.
    void send(const Sent& messages) {
        for (const Message& message : messages) {
            if (const auto* key = message.as<Messages::Key>()) {
                track(onHost_, key->code, key->isDown);
            }
        }
    }

    // In a set, repeated presses count once and one release is enough, while releasing a key that
    // isn't held does nothing.
    static void track(std::set<std::uint16_t>& held, std::uint16_t code, bool isDown) {
        if (isDown) {
            held.insert(code);
        } else {
            held.erase(code);
        }
    }

    std::mt19937 random_;
    HardwareKeyboard keyboard_{settings()};
    std::set<std::uint16_t> physical_;
    std::set<std::uint16_t> onHost_;
};

TEST(HardwareKeyboard, NoSequenceOfPressesLeavesAKeyDownOnTheHost) {
    for (unsigned seed = 0; seed < 4000; ++seed) {
        RandomTypist typist(seed);
        // Runs 1 to 40 events: seed 0 gives one, seed 39 gives 40, and seed 40 starts again at
        // one. Short runs make a failure easy to follow, and the seed in the message replays it.
        for (unsigned count = 0; count <= seed % 40; ++count) {
            typist.act();
        }
        // The copy lets a reset and an ordinary release of all keys be tried from the same state.
        RandomTypist interrupted = typist;
        interrupted.reset();
        ASSERT_EQ(interrupted.heldOnHost(), std::set<std::uint16_t>{}) << "after a reset, seed " << seed;
        typist.releaseEveryKey();
        ASSERT_EQ(typist.heldOnHost(), std::set<std::uint16_t>{}) << "seed " << seed;
    }
}

} // namespace
} // namespace WimbraKit

/*
 * Turns a viewer's messages into calls on the input sink, passing on a key or button only when it
 * changes what is recorded as held. Keys go through `setKey`, which also presses and lifts the
 * modifiers that a message merely names, and buttons go through `setButton`. Two timers guard
 * against input that stays stuck: one lets go of modifier keys after a quiet spell, the other
 * closes the application switcher by releasing its Alt key. The switcher's timer doubles as the
 * sign that it is open, so releasing that timer changes how the other methods behave.
 */
#include "Cavuno/Input/InputInjector.h"

#include "Base/Log.h"
#include "WimbraKit/Input/InputMapping.h"
#include "WimbraKit/Input/RemoteAction.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "keyboard"};

// The desktop's switcher stays open for as long as Alt is held.
constexpr std::uint16_t switcherKey = HIDUsage::leftOption;
constexpr Modifiers switcherModifier = Modifiers::option;

// Super, tapped on its own.
constexpr std::uint16_t launcherKey = HIDUsage::leftCommand;

Platform::PointerButton pointerButtonOf(MouseButton button) {
    switch (button) {
    case MouseButton::left: break;
    case MouseButton::right: return Platform::PointerButton::right;
    case MouseButton::middle: return Platform::PointerButton::middle;
    }
    return Platform::PointerButton::left;
}

} // namespace

InputInjector::InputInjector(Base::Executor& executor, Platform::InputSink& sink) : executor_(executor), sink_(sink) {}

InputInjector::~InputInjector() {
    releaseAll();
}

void InputInjector::pointerMove(double x, double y, Base::Rect displayBounds) {
    sink_.movePointer(InputMapping::globalPoint({x, y}, displayBounds));
    // A drag counts as use of the held modifiers, but a move without a button does not put off
    // their release.
    if (!pressedButtons_.empty()) {
        armModifierWatchdog();
    }
    if (isSwitcherOpen()) {
        extendSwitcher();
    }
}

void InputInjector::pointerButton(MouseButton button, bool isDown) {
    if (!setButton(button, isDown)) {
        return;
    }
    armModifierWatchdog();
    // The switcher closes on the release, so that the whole click reaches it while Alt is still
    // down.
    if (!isDown) {
        endSwitcher();
    }
}

void InputInjector::scroll(const ScrollEvent& event) {
    // Values that are not finite are turned away before the momentum gate sees the event, so they
    // cannot alter its state.
    if (!std::isfinite(event.dx) || !std::isfinite(event.dy) || !momentum_.admit(event.momentumPhase)) {
        return;
    }
    if (event.phase == ScrollPhase::began || event.phase == ScrollPhase::changed) {
        armModifierWatchdog();
    }
    if (const WheelNotches::Turn turn = wheel_.add(event); turn != WheelNotches::Turn{}) {
        sink_.turnWheel(turn.horizontal, turn.vertical);
    }
}

void InputInjector::key(std::uint16_t hidUsage, bool isDown, Modifiers modifiers) {
    if (!sink_.hasKey(hidUsage) || !isChange(hidUsage, isDown)) {
        return;
    }
    // The two computers' locks may have started out different, so the viewer's state counts, not its toggling.
    const bool isLocked = contains(modifiers, Modifiers::capsLock);
    const bool isCapsLock = hidUsage == HIDUsage::capsLock;
    const bool isOrdinary = !isCapsLock && !modifierOf(hidUsage);
    if (isOrdinary && isDown) {
        sink_.setLock(Platform::KeyLock::capsLock, isLocked);
        if (HIDUsage::isKeypadDigit(hidUsage)) {
            // The protocol's keypad types digits, as a Mac's does, and a viewer sends its cursor keys as such.
            sink_.setLock(Platform::KeyLock::numLock, true);
        }
    }
    setKey(hidUsage, isDown, modifiers);
    // Pressing the key itself toggles the desktop's lock, so the viewer's state is set after the
    // release and has the last word.
    if (isCapsLock && !isDown) {
        sink_.setLock(Platform::KeyLock::capsLock, isLocked);
    }

    if (isOrdinary && isSwitcherOpen()) {
        // Escape and Return end the switcher on their release, when the desktop has had the whole
        // keystroke with Alt held. Other keys, such as arrows, give it another full timeout.
        if (!isDown && (hidUsage == HIDUsage::escape || hidUsage == HIDUsage::returnKey)) {
            endSwitcher();
        } else {
            extendSwitcher();
        }
    }
}

void InputInjector::text(std::string text) {
    hasUsedKeyboard_ = true;
    sink_.typeText(std::move(text));
}

void InputInjector::pen(const PenSample& sample, Base::Rect displayBounds) {
    sink_.movePointer(InputMapping::globalPoint({sample.x, sample.y}, displayBounds));
    if (sample.phase != PenPhase::hover) {
        armModifierWatchdog();
    }
    // Samples between the two phases only move the pointer, with the button held since `began`.
    if (sample.phase == PenPhase::began || sample.phase == PenPhase::ended) {
        setButton(MouseButton::left, sample.phase == PenPhase::began);
    }
}

bool InputInjector::action(RemoteAction action) {
    switch (action) {
    case RemoteAction::showDesktop: return perform(Platform::DesktopAction::toggleShowDesktop, action);
    case RemoteAction::spaceLeft: return perform(Platform::DesktopAction::previousWorkspace, action);
    case RemoteAction::spaceRight: return perform(Platform::DesktopAction::nextWorkspace, action);
    case RemoteAction::missionControl: return perform(Platform::DesktopAction::toggleOverview, action);
    case RemoteAction::notificationCenter: return perform(Platform::DesktopAction::toggleNotificationList, action);
    case RemoteAction::appSwitcher: showAppSwitcher(); break;
    case RemoteAction::launchpad:
    case RemoteAction::spotlight: tap(launcherKey, Modifiers::none); break;
    case RemoteAction::appExpose: return lacks(action); // The overview shows every program's windows, not one's.
    case RemoteAction::previousDisplay:
    case RemoteAction::nextDisplay: break;
    }
    return true;
}

// A Mac's shortcuts for these mean something else here, so only the desktop's own way will do.
bool InputInjector::perform(Platform::DesktopAction desktopAction, RemoteAction action) {
    if (!sink_.offers(desktopAction)) {
        return lacks(action);
    }
    sink_.perform(desktopAction);
    return true;
}

bool InputInjector::lacks(RemoteAction action) {
    logger.notice("This desktop has no counterpart for the action {}", rawValue(action));
    return false;
}

// The order matters. The switcher's timer goes first, so that it cannot fire later; ordinary keys
// go up before modifiers, so that no held key is left without its modifier. The locks come last,
// because `setKey` marks the keyboard as used during the releases.
void InputInjector::releaseAll() {
    if (hasUsedKeyboard_) {
        sink_.cancelTyping();
    }
    switcherTimer_.release();
    while (!pressedButtons_.empty()) {
        setButton(*pressedButtons_.begin(), false);
    }
    releaseKeys(false);
    releaseKeys(true);
    momentum_ = {};
    wheel_ = {};
    if (std::exchange(hasUsedKeyboard_, false)) {
        sink_.restoreLocks();
    }
}

bool InputInjector::setButton(MouseButton button, bool isDown) {
    // A second press inserts nothing and a stray release erases nothing, so both yield false and
    // never reach the sink.
    const bool isChange = isDown ? pressedButtons_.insert(button).second : pressedButtons_.erase(button) > 0;
    if (isChange) {
        sink_.setButton(pointerButtonOf(button), isDown);
    }
    return isChange;
}

// An event here cannot carry modifiers of its own, so those that the message names are pressed around its key.
void InputInjector::setKey(std::uint16_t usage, bool isDown, Modifiers named) {
    if (!isChange(usage, isDown)) {
        return;
    }
    hasUsedKeyboard_ = true;
    const std::optional<Modifiers> own = modifierOf(usage);
    if (own) {
        // A modifier key taking over from its implied twin has that twin lifted first, and is then
        // pressed as the viewer's own. Without this, `implied_` would still claim a key that the
        // viewer now holds.
        imply((implied_ & named) - *own);
    } else if (isDown) {
        imply(named);
    }

    sink_.setKey(usage, isDown);
    if (isDown) {
        pressedKeys_.insert(usage);
    } else {
        pressedKeys_.erase(usage);
    }

    // Named modifiers outlast the key they were pressed for, so they are lifted only after it is
    // up.
    if (!own && !isDown) {
        imply(Modifiers::none);
    }
    armModifierWatchdog();
}

void InputInjector::tap(std::uint16_t usage, Modifiers modifiers) {
    // A key that the viewer already holds is left alone, since the tap's release would take it
    // away.
    if (!pressedKeys_.contains(usage)) {
        setKey(usage, true, modifiers);
        setKey(usage, false, modifiers);
    }
}

void InputInjector::imply(Modifiers modifiers) {
    const Modifiers wanted = modifiers - modifiersOf(pressedKeys_);
    for (const ModifierKey& key : modifierKeys) {
        if (const bool isWanted = contains(wanted, key.modifier); isWanted != contains(implied_, key.modifier)) {
            sink_.setKey(key.left, isWanted);
            implied_ = implied_ ^ key.modifier;
        }
    }
}

void InputInjector::releaseKeys(bool areModifiers) {
    // The loop runs over a copy because `setKey` erases from `pressedKeys_`.
    for (const std::uint16_t usage : std::set(pressedKeys_)) {
        if (modifierOf(usage).has_value() == areModifiers) {
            setKey(usage, false, implied_);
        }
    }
}

// The release of a modifier key is easily lost, to a shortcut of the viewer's own system for example.
void InputInjector::armModifierWatchdog() {
    if (modifiersOf(pressedKeys_) == Modifiers::none) {
        modifierTimer_.release();
        return;
    }
    // Each call replaces the timer, so the ten seconds count from the latest use. An open switcher
    // is spared when it fires, as its Alt is held on purpose.
    modifierTimer_ = executor_.postAfter(modifierTimeout, [this] {
        if (!isSwitcherOpen()) {
            releaseKeys(true);
        }
    });
}

void InputInjector::showAppSwitcher() {
    // If the viewer holds Alt itself, its own release closes the switcher and no timer is started.
    // Otherwise Alt is pressed here and stays down; a repeated action finds it pressed, extends
    // the time and just taps Tab again.
    const bool isHeldByViewer = !isSwitcherOpen() && contains(modifiersOf(pressedKeys_), switcherModifier);
    if (!isHeldByViewer) {
        setKey(switcherKey, true, switcherModifier);
        extendSwitcher();
    }
    tap(HIDUsage::tab, switcherModifier);
}

void InputInjector::extendSwitcher() {
    switcherTimer_ = executor_.postAfter(switcherTimeout, [this] { endSwitcher(); });
}

void InputInjector::endSwitcher() {
    if (isSwitcherOpen()) {
        switcherTimer_.release();
        setKey(switcherKey, false, Modifiers::none);
        // `setKey` drops the release if the viewer has already let go of that key. The watchdog is
        // therefore armed here as well, for modifiers it passed over while the switcher was open.
        armModifierWatchdog();
    }
}

// The sink's delay and interval are converted to counts of `KeyRepeat::tick`; without a timing
// from the sink, the standard one applies.
KeyRepeat readKeyRepeat(const Platform::InputSink& sink) {
    const auto timing = sink.repeatTiming();
    return timing ? KeyRepeat::fromTicks(timing->delay / KeyRepeat::tick, timing->interval / KeyRepeat::tick)
                  : KeyRepeat::standard;
}

} // namespace Cavuno

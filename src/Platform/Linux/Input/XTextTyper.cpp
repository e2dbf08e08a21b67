#include "Platform/Linux/Input/XTextTyper.h"

#include "Base/Log.h"
#include "Base/Text.h"

#include <xkbcommon/xkbcommon.h>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "keyboard"};

// Typing far ahead of the program that reads it could no longer be cancelled.
constexpr std::size_t charactersAhead = 256;

/// Any line break is one Return. Other control characters, Tab aside, are no text and must not act as keys.
std::u32string typeable(std::string_view text) {
    std::u32string characters;
    char32_t previous = 0;
    for (const char32_t scalar : Base::scalars(text)) {
        if (scalar == U'\r' || (scalar == U'\n' && previous != U'\r')) {
            characters += U'\r';
        } else if (scalar == U'\t' || !Base::isControl(scalar)) {
            characters += scalar;
        }
        previous = scalar;
    }
    return characters;
}

} // namespace

XTextTyper::XTextTyper(const XConnection& x, XTestDevice& device, const XKeyboard& keyboard)
    : x_(x), device_(device), keyboard_(keyboard), windowManager_(x), borrowedRecord_(x.atom("_CAVUNO_BORROWED_KEYS")) {
    returnKeys();
    x_.sync();
}

void XTextTyper::type(std::string_view text, const std::function<bool()>& isCancelled) {
    const std::set<xcb_keycode_t> held = device_.heldKeys();
    for (const xcb_keycode_t key : held) {
        device_.setKey(key, false);
    }
    device_.becomeCurrentKeyboard();
    const bool wasCapsLocked = keyboard_.isCapsLocked();
    keyboard_.setCapsLocked(false);
    const XKeyStrokes strokes = XKeyStrokes::read(x_);

    std::size_t typed = 0;
    for (const char32_t character : typeable(text)) {
        if (isCancelled() || x_.isBroken()) {
            break;
        }
        typeCharacter(character, strokes);
        if (++typed % charactersAhead == 0) {
            windowManager_.waitForFocusedProgram();
        }
    }

    returnKeys();
    keyboard_.setCapsLocked(wasCapsLocked);
    for (const xcb_keycode_t key : held) {
        if (strokes.modifierKeys.contains(key)) {
            device_.setKey(key, true);
        }
    }
}

void XTextTyper::typeCharacter(char32_t character, const XKeyStrokes& strokes) {
    if (const auto own = strokes.byCharacter.find(character); own != strokes.byCharacter.end()) {
        play(own->second);
    } else if (const auto key = borrowKey(character, strokes.spareKeys)) {
        play({*key});
    } else {
        logger.warning("A character was not typed: the key map has no key to spare for it");
    }
}

void XTextTyper::play(const XKeyStrokes::Stroke& stroke) {
    for (const xcb_keycode_t key : stroke) {
        device_.setKey(key, true);
    }
    for (auto key = stroke.rbegin(); key != stroke.rend(); ++key) {
        device_.setKey(*key, false);
    }
}

std::optional<xcb_keycode_t> XTextTyper::borrowKey(char32_t character, const std::vector<xcb_keycode_t>& spare) {
    if (const auto known = borrowed_.find(character); known != borrowed_.end()) {
        return known->second;
    }
    const xkb_keysym_t symbol = xkb_utf32_to_keysym(character);
    if (spare.empty() || symbol == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    if (borrowed_.size() == spare.size()) {
        returnKeys();
    }
    const xcb_keycode_t key = spare[borrowed_.size()];
    xcb_change_property(x_.get(), XCB_PROP_MODE_APPEND, x_.root(), borrowedRecord_, XCB_ATOM_CARDINAL, 8, 1, &key);
    bind(key, symbol);
    borrowed_.emplace(character, key);
    return key;
}

void XTextTyper::returnKeys() {
    // A program looks a key up in the map as it is when it gets round to the event, not as it was at the press.
    if (!std::exchange(borrowed_, {}).empty()) {
        windowManager_.waitForFocusedProgram();
    }
    if (const auto record = x_.property(x_.root(), borrowedRecord_)) {
        for (const char key : *record) {
            bind(static_cast<xcb_keycode_t>(key), XKB_KEY_NoSymbol);
        }
        xcb_delete_property(x_.get(), x_.root(), borrowedRecord_);
    }
}

void XTextTyper::bind(xcb_keycode_t key, xcb_keysym_t symbol) {
    // A lone capital would be bound as its small letter, with the capital under Shift.
    const xcb_keysym_t levels[] = {symbol, symbol};
    xcb_change_keyboard_mapping(x_.get(), 1, key, std::size(levels), levels);
}

} // namespace Platform

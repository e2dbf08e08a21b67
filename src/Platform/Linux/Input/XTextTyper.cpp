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
        } else if (scalar == U'\t' || (!Base::isControl(scalar) && xkb_utf32_to_keysym(scalar) != XKB_KEY_NoSymbol)) {
            characters += scalar;
        }
        previous = scalar;
    }
    return characters;
}

/// The first `limit` different characters of `text` that the layout lacks.
std::u32string missingCharacters(std::u32string_view text, const XKeyStrokes& strokes, std::size_t limit) {
    std::u32string missing;
    for (auto character = text.begin(); character != text.end() && missing.size() < limit; ++character) {
        if (!strokes.byCharacter.contains(*character) && missing.find(*character) == std::u32string::npos) {
            missing += *character;
        }
    }
    return missing;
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

    const std::u32string characters = typeable(text);
    for (std::size_t typed = 0; typed < characters.size() && !isCancelled() && !x_.isBroken();) {
        typeFirst(std::u32string_view(characters).substr(typed), strokes);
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

void XTextTyper::typeFirst(std::u32string_view remaining, const XKeyStrokes& strokes) {
    const char32_t character = remaining.front();
    if (const auto own = strokes.byCharacter.find(character); own != strokes.byCharacter.end()) {
        play(own->second);
    } else if (strokes.spareKeys.empty()) {
        logger.warning("A character was not typed: the key map has no key to spare for it");
    } else {
        if (!borrowed_.contains(character)) {
            borrowKeys(remaining, strokes);
        }
        play(borrowed_.at(character));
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

// Every binding makes each program on the desktop reload the key map, so a key takes a second character under Shift.
void XTextTyper::borrowKeys(std::u32string_view remaining, const XKeyStrokes& strokes) {
    endBindings();
    const std::size_t perKey = strokes.shiftKey ? 2 : 1;
    const std::u32string missing = missingCharacters(remaining, strokes, strokes.spareKeys.size() * perKey);
    for (std::size_t index = 0; index * perKey < missing.size(); ++index) {
        const xcb_keycode_t key = strokes.spareKeys[index];
        const std::u32string levels = missing.substr(index * perKey, perKey);
        xcb_change_property(x_.get(), XCB_PROP_MODE_APPEND, x_.root(), borrowedRecord_, XCB_ATOM_CARDINAL, 8, 1, &key);
        // Both levels always: the server would bind a lone capital as its small letter.
        bind(key, xkb_utf32_to_keysym(levels.front()), xkb_utf32_to_keysym(levels.back()));
        borrowed_[levels.front()] = {key};
        if (levels.size() > 1) {
            borrowed_[levels.back()] = {*strokes.shiftKey, key};
        }
    }
}

// A program looks a key up in the map as it is when it gets round to the event, not as it was at the press.
void XTextTyper::endBindings() {
    if (!std::exchange(borrowed_, {}).empty()) {
        windowManager_.waitForFocusedProgram();
    }
}

void XTextTyper::returnKeys() {
    endBindings();
    if (const auto record = x_.property(x_.root(), borrowedRecord_)) {
        for (const xcb_keycode_t key : std::set<xcb_keycode_t>(record->begin(), record->end())) {
            bind(key, XKB_KEY_NoSymbol, XKB_KEY_NoSymbol);
        }
        xcb_delete_property(x_.get(), x_.root(), borrowedRecord_);
    }
}

void XTextTyper::bind(xcb_keycode_t key, xcb_keysym_t plain, xcb_keysym_t shifted) {
    const xcb_keysym_t levels[] = {plain, shifted};
    xcb_change_keyboard_mapping(x_.get(), 1, key, std::size(levels), levels);
}

} // namespace Platform

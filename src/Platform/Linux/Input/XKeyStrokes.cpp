#include "Platform/Linux/Input/XKeyStrokes.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>

namespace Platform {
namespace {

using State = Base::CHandle<xkb_state, xkb_state_unref>;

// Code 8 stands for "no key" in the kernel's numbering, and some programs ignore it.
constexpr xkb_keycode_t firstKey = 9;
constexpr xkb_keycode_t lastKey = 255;

/// A keyboard with the server's layout and locks, on which `keys` are held.
State holding(xkb_state& server, const XKeyStrokes::Stroke& keys) {
    State state(xkb_state_new(xkb_state_get_keymap(&server)));
    xkb_state_update_mask(state.get(), 0, 0, xkb_state_serialize_mods(&server, XKB_STATE_MODS_LOCKED), 0, 0,
                          xkb_state_serialize_layout(&server, XKB_STATE_LAYOUT_LOCKED));
    for (const xcb_keycode_t key : keys) {
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    }
    return state;
}

bool isKeypad(xkb_keysym_t symbol) {
    return symbol >= XKB_KEY_KP_Space && symbol <= XKB_KEY_KP_Equal;
}

std::set<xcb_keycode_t> readModifierKeys(const XConnection& x) {
    const auto mapping = x.call(xcb_get_modifier_mapping, xcb_get_modifier_mapping_reply);
    if (!mapping) {
        return {};
    }
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    return {keys, keys + xcb_get_modifier_mapping_keycodes_length(mapping.get())};
}

std::optional<xcb_keycode_t> keyFor(xkb_keysym_t symbol, xkb_state& state, const std::set<xcb_keycode_t>& keys) {
    const auto symbolOf = [&](xcb_keycode_t key) { return xkb_state_key_get_one_sym(&state, key); };
    const auto key = std::ranges::find(keys, symbol, symbolOf);
    return key == keys.end() ? std::nullopt : std::optional(*key);
}

/// The server's key map, with its layout and locks.
struct ServerKeyboard {
    Base::CHandle<xkb_keymap, xkb_keymap_unref> keymap;
    State state;
};

std::optional<ServerKeyboard> serverKeyboard(const XConnection& x) {
    const Base::CHandle<xkb_context, xkb_context_unref> context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(x.get());
    if (!context || device < 0) {
        return std::nullopt;
    }
    ServerKeyboard keyboard{
        .keymap = Base::CHandle<xkb_keymap, xkb_keymap_unref>(
            xkb_x11_keymap_new_from_device(context.get(), x.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS)),
    };
    keyboard.state =
        State(keyboard.keymap ? xkb_x11_state_new_from_device(keyboard.keymap.get(), x.get(), device) : nullptr);
    return keyboard.state ? std::optional(std::move(keyboard)) : std::nullopt;
}

/// Every way to hold those of `keys` that exist, beginning with none.
std::vector<XKeyStrokes::Stroke> combinations(std::initializer_list<std::optional<xcb_keycode_t>> keys) {
    std::vector<XKeyStrokes::Stroke> all{{}};
    for (const std::optional<xcb_keycode_t>& key : keys) {
        if (!key) {
            continue;
        }
        for (XKeyStrokes::Stroke combination : std::vector(all)) {
            combination.push_back(*key);
            all.push_back(std::move(combination));
        }
    }
    return all;
}

} // namespace

XKeyStrokes XKeyStrokes::read(const XConnection& x) {
    const std::optional<ServerKeyboard> keyboard = serverKeyboard(x);
    if (!keyboard) {
        return {};
    }
    const State& server = keyboard->state;
    xkb_keymap* const keymap = keyboard->keymap.get();

    XKeyStrokes strokes{.modifierKeys = readModifierKeys(x)};
    const State plain = holding(*server, {});
    strokes.shiftKey = keyFor(XKB_KEY_Shift_L, *plain, strokes.modifierKeys);
    const auto altGrKey = keyFor(XKB_KEY_ISO_Level3_Shift, *plain, strokes.modifierKeys);
    for (const Stroke& chooser : combinations({strokes.shiftKey, altGrKey})) {
        const State state = holding(*server, chooser);
        for (xkb_keycode_t key = firstKey; key <= lastKey; ++key) {
            const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state.get(), key);
            if (const char32_t character = xkb_keysym_to_utf32(symbol); character != 0 && !isKeypad(symbol)) {
                Stroke stroke = chooser;
                stroke.push_back(static_cast<xcb_keycode_t>(key));
                strokes.byCharacter.try_emplace(character, std::move(stroke));
            }
        }
    }
    for (xkb_keycode_t key = firstKey; key <= lastKey; ++key) {
        if (xkb_keymap_num_layouts_for_key(keymap, key) == 0 && !strokes.modifierKeys.contains(key)) {
            strokes.spareKeys.push_back(static_cast<xcb_keycode_t>(key));
        }
    }
    return strokes;
}

std::optional<std::vector<xcb_keycode_t>> XKeyStrokes::plainKeys(const XConnection& x,
                                                                 std::span<const std::uint32_t> symbols) {
    const std::optional<ServerKeyboard> keyboard = serverKeyboard(x);
    if (!keyboard) {
        return std::nullopt;
    }
    // In the server's layout, but without its locks: a shortcut's letter is the same with Caps Lock.
    const State plain(xkb_state_new(keyboard->keymap.get()));
    xkb_state_update_mask(plain.get(), 0, 0, 0, 0, 0,
                          xkb_state_serialize_layout(keyboard->state.get(), XKB_STATE_LAYOUT_LOCKED));
    std::vector<xcb_keycode_t> keys;
    for (const xkb_keysym_t symbol : symbols) {
        xkb_keycode_t key = firstKey;
        while (key <= lastKey && xkb_state_key_get_one_sym(plain.get(), key) != symbol) {
            ++key;
        }
        if (key > lastKey) {
            return std::nullopt;
        }
        keys.push_back(static_cast<xcb_keycode_t>(key));
    }
    return keys;
}

} // namespace Platform

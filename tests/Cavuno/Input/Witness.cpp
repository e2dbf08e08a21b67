#include "Witness.h"

#include "Base/Text.h"
#include "Platform/Linux/Input/XKeyboard.h"
#include "Platform/Linux/X11/XItems.h"
#include "support/Await.h"

#include <fmt/core.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>

namespace Testing {

using namespace Platform;

namespace {

constexpr unsigned anyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;

using KeyState = Base::CHandle<xkb_state, xkb_state_unref>;

KeyState readKeyMap(const XConnection& x) {
    const Base::CHandle<xkb_context, xkb_context_unref> context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    const Base::CHandle<xkb_keymap, xkb_keymap_unref> keymap(xkb_x11_keymap_new_from_device(
        context.get(), x.get(), xkb_x11_get_core_keyboard_device_id(x.get()), XKB_KEYMAP_COMPILE_NO_FLAGS));
    return KeyState(xkb_state_new(keymap.get()));
}

xkb_keysym_t symbolOf(const xcb_key_press_event_t& event, xkb_state& keys) {
    constexpr int groupShift = 13;
    xkb_state_update_mask(&keys, event.state & 0xFF, 0, 0, 0, 0, event.state >> groupShift);
    return xkb_state_key_get_one_sym(&keys, event.detail);
}

std::string describeKey(const xcb_key_press_event_t& event, xkb_keysym_t symbol) {
    std::array<char, 64> name{};
    xkb_keysym_get_name(symbol, name.data(), name.size());
    return fmt::format("{}{}{}{}{}", event.response_type == XCB_KEY_PRESS ? '+' : '-', name.data(),
                       event.state & XCB_MOD_MASK_CONTROL ? ":ctrl" : "", event.state & XCB_MOD_MASK_1 ? ":alt" : "",
                       event.state & XCB_MOD_MASK_4 ? ":super" : "");
}

} // namespace

Witness::Witness(const std::string& displayName) : x_(displayName) {
    const XKeyboard usesExtension(x_);
    const xcb_window_t window = xcb_generate_id(x_.get());
    const std::uint32_t attributes[] = {
        /*overrideRedirect=*/true, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                       XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(x_.get(), 0, window, x_.root(), 0, 0, x_.screen().width_in_pixels, x_.screen().height_in_pixels,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, attributes);
    const xcb_atom_t ping = x_.atom("_NET_WM_PING");
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, window, x_.atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &ping);
    xcb_map_window(x_.get(), window);
    xcb_set_input_focus(x_.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    x_.sync();
}

bool Witness::readUntil(const std::function<bool()>& condition) {
    return eventually([&] {
        read();
        return condition();
    });
}

std::vector<std::string> Witness::take(std::size_t count) {
    std::ignore = readUntil([&] { return events.size() >= count; });
    times.clear();
    return std::exchange(events, {});
}

std::string Witness::takeText(std::size_t length) {
    std::ignore = readUntil([&] { return text.size() >= length; });
    return std::exchange(text, {});
}

bool Witness::isAnythingHeld() const {
    const auto pointer = x_.call(xcb_query_pointer, xcb_query_pointer_reply, x_.root());
    const auto down = x_.call(xcb_query_keymap, xcb_query_keymap_reply);
    return (pointer->mask & anyButton) || std::ranges::any_of(down->keys, [](std::uint8_t keys) { return keys != 0; });
}

void Witness::read() {
    std::vector<xcb_generic_event_t> arrived;
    x_.dispatchEvents([&](const xcb_generic_event_t& event) { arrived.push_back(event); });
    const KeyState keys = arrived.empty() ? nullptr : readKeyMap(x_);
    for (const xcb_generic_event_t& event : arrived) {
        // The five kinds of input event share one layout.
        const auto& input = reinterpret_cast<const xcb_key_press_event_t&>(event);
        switch (eventType(event)) {
        case XCB_KEY_PRESS:
            if (const char32_t character = xkb_keysym_to_utf32(symbolOf(input, *keys))) {
                text += Base::toUTF8(character);
            }
            [[fallthrough]];
        case XCB_KEY_RELEASE: events.push_back(describeKey(input, symbolOf(input, *keys))); break;
        case XCB_BUTTON_PRESS: events.push_back(fmt::format("+{}", input.detail)); break;
        case XCB_BUTTON_RELEASE: events.push_back(fmt::format("-{}", input.detail)); break;
        case XCB_MOTION_NOTIFY:
            events.push_back(
                fmt::format("{} {},{}", input.state & anyButton ? "drag" : "move", input.root_x, input.root_y));
            break;
        case XCB_CLIENT_MESSAGE: {
            auto answer = reinterpret_cast<const xcb_client_message_event_t&>(event);
            answer.window = x_.root();
            sendEvent(x_, x_.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, answer);
            x_.flush();
            break;
        }
        default: break;
        }
        times.resize(events.size(), input.time);
    }
}

} // namespace Testing

#pragma once

#include "Platform/Linux/X11/XConnection.h"

#include <array>
#include <cstring>
#include <vector>

// Typed access to the bytes of X events and properties.
namespace Platform {

/// The event as the structure that belongs to `type`; null when it is of another type.
template <typename Event>
[[nodiscard]] const Event* eventAs(const xcb_generic_event_t& event, int type) {
    return eventType(event) == type ? reinterpret_cast<const Event*>(&event) : nullptr;
}

/// XCB always reads 32 bytes, and some of its event structures are shorter.
template <typename Event>
void sendEvent(const XConnection& x, xcb_window_t destination, std::uint32_t eventMask, const Event& event) {
    std::array<char, 32> bytes{};
    static_assert(sizeof(event) <= sizeof(bytes));
    std::memcpy(bytes.data(), &event, sizeof(event));
    xcb_send_event(x.get(), /*propagate=*/false, destination, eventMask, bytes.data());
}

/// The items of a 32-bit property, such as a list of atoms.
[[nodiscard]] inline std::vector<std::uint32_t> items32(const std::optional<std::string>& bytes) {
    std::vector<std::uint32_t> items(bytes ? bytes->size() / sizeof(std::uint32_t) : 0);
    if (!items.empty()) {
        std::memcpy(items.data(), bytes->data(), items.size() * sizeof(std::uint32_t));
    }
    return items;
}

/// A window that is never shown, and tells of changes to its properties.
[[nodiscard]] inline xcb_window_t createHiddenWindow(const XConnection& x) {
    const xcb_window_t window = xcb_generate_id(x.get());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x.get(), 0, window, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
    return window;
}

} // namespace Platform

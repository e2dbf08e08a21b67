#pragma once

#include "WimbraKit/Protocol/InputEvents.h"

#include <optional>

/// Turns a Mac viewer's events into protocol input. `X11Input` does the same for this desktop's.
namespace WimbraKit::AppKitInput {

/// What one line of a scroll wheel is worth.
constexpr double pointsPerLine = 10;

/// The values of a scroll event's gesture phase and momentum phase.
enum Phase : unsigned { none = 0, began = 1, stationary = 2, changed = 4, ended = 8, cancelled = 16, mayBegin = 32 };

[[nodiscard]] Modifiers modifiers(std::uint64_t flags);

/// Whether a modifier key is down after its event; nothing for any other key, Caps Lock and Function included.
[[nodiscard]] std::optional<bool> isModifierDown(std::uint16_t virtualKeyCode, std::uint64_t flags);

/// Deltas are in points when precise and in lines otherwise. Nothing when the event is not to be sent.
[[nodiscard]] std::optional<ScrollEvent> scroll(double dx, double dy, bool isPrecise, unsigned phase,
                                                unsigned momentumPhase);

} // namespace WimbraKit::AppKitInput

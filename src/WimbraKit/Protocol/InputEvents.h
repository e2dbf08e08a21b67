#pragma once

#include "WimbraKit/Protocol/OptionSet.h"

// What input messages are made of. An enumerator's value is its byte on the wire.
namespace WimbraKit {

enum class MouseButton : std::uint8_t { left, right, middle };

enum class Modifiers : std::uint8_t {
    none = 0,
    shift = 1,
    control = 2,
    option = 4,
    command = 8,
    capsLock = 16,
    function = 32,
    all = 63,
};

enum class ScrollPhase : std::uint8_t { none, began, changed, ended, cancelled };
enum class MomentumPhase : std::uint8_t { none, began, changed, ended };

struct ScrollEvent {
    /// In points; a viewer turns a wheel's lines into points.
    float dx = 0;
    float dy = 0;
    ScrollPhase phase = ScrollPhase::none;
    MomentumPhase momentumPhase = MomentumPhase::none;

    bool operator==(const ScrollEvent&) const = default;
};

enum class PenPhase : std::uint8_t { began, moved, ended, hover };

struct PenSample {
    /// From 0 to 1 across the shared display.
    float x = 0;
    float y = 0;
    /// From 0 to 1.
    float pressure = 0;
    /// Radians above the surface: π/2 when upright.
    float altitude = 0;
    /// Radians: the direction in which the pen leans.
    float azimuth = 0;
    PenPhase phase = PenPhase::began;

    bool operator==(const PenSample&) const = default;
};

/// A system action that the viewer asks for. The viewer carries out the last two itself; a host ignores them.
enum class RemoteAction : std::uint8_t {
    missionControl,
    appExpose,
    showDesktop,
    launchpad,
    notificationCenter,
    spaceLeft,
    spaceRight,
    appSwitcher,
    spotlight,
    previousDisplay,
    nextDisplay,
};

} // namespace WimbraKit

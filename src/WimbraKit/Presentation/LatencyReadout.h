#pragma once

#include "Base/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace WimbraKit {

/// A running session's figures as a touch viewer shows them: smoothed, and as texts of a bounded width. A value.
struct LatencyReadout {
    /// Absent while there is no value.
    using Figure = std::optional<double>;

    Figure rttMillis = {};
    Figure captureToDisplayMillis = {};
    Figure framesPerSecond = {};
    Figure megabitsPerSecond = {};
    Figure audioMillis = {};
    /// The sound's offset against the picture, with its sign.
    Figure audioVideoDriftMillis = {};
    Figure audioBufferMillis = {};
    Figure audioLossPercent = {};
    Figure audioConcealedPerSecond = {};

    static constexpr auto refresh = 250ms;
    /// The share of the way that a figure moves toward each new sample.
    static constexpr double smoothing = 0.4;

    /// A figure that appears or disappears does so at once.
    [[nodiscard]] LatencyReadout eased(const LatencyReadout& toward) const;

    // Each gives a dash alone for a figure that is absent or not finite.
    [[nodiscard]] static std::string millis(Figure figure);
    [[nodiscard]] static std::string drift(Figure figure);
    [[nodiscard]] static std::string frames(Figure figure);
    [[nodiscard]] static std::string megabits(Figure figure);
    [[nodiscard]] static std::string percent(Figure figure);
    [[nodiscard]] static std::string perSecond(Figure figure);
    [[nodiscard]] static std::string chipMillis(Figure figure);
    [[nodiscard]] static std::string chipNumber(Figure figure);

    // A view reserves the width of these, so that the readout does not jump as its numbers change.
    static constexpr std::string_view millisWidth = "999 ms";
    static constexpr std::string_view driftWidth = "+999 ms";
    static constexpr std::string_view framesWidth = "120 fps";
    static constexpr std::string_view megabitsWidth = "99.9 Mbps";
    static constexpr std::string_view percentWidth = "99.9%";
    static constexpr std::string_view perSecondWidth = "999/s";
    static constexpr std::string_view chipMillisWidth = "999+ ms";
    static constexpr std::string_view chipNumberWidth = "999+";

    bool operator==(const LatencyReadout&) const = default;
};

} // namespace WimbraKit

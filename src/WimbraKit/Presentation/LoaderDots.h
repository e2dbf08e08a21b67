#pragma once

#include <chrono>
#include <span>

// The geometry and timing of the brand's loading animation: four growing dots that light up one
// after another, hold, and fade together. Pure values.
namespace WimbraKit {

struct LoaderDot {
    struct Keyframe {
        double time;  ///< 0 to 1, ascending
        double value; ///< opacity
    };

    // The dots lie on the middle line of this box, in design units.
    static constexpr double boxLeft = 20;
    static constexpr double boxWidth = 150;
    static constexpr double boxHeight = 60;

    double cx;
    double r;
    std::span<const Keyframe> keyframes;

    /// The dots in drawing order.
    [[nodiscard]] static std::span<const LoaderDot> all();

    /// Where in its period the animation is at `time`. Taken from the clock so that every loader
    /// on screen pulses in step.
    [[nodiscard]] static double phase(std::chrono::system_clock::time_point time);

    [[nodiscard]] double opacity(double phase) const;

    /// The opacity for users who asked for less motion.
    [[nodiscard]] double stillOpacity() const;
};

} // namespace WimbraKit

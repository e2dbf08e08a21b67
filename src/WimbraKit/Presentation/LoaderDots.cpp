#include "WimbraKit/Presentation/LoaderDots.h"

#include <algorithm>
#include <cmath>

namespace WimbraKit {
namespace {

using Keyframe = LoaderDot::Keyframe;

constexpr std::chrono::duration<double> period{2};

constexpr Keyframe first[] = {{0, 0}, {0.06, 0.35}, {0.82, 0.35}, {0.9, 0}, {1, 0}};
constexpr Keyframe second[] = {{0, 0}, {0.2, 0}, {0.26, 0.6}, {0.82, 0.6}, {0.9, 0}, {1, 0}};
constexpr Keyframe third[] = {{0, 0}, {0.4, 0}, {0.46, 1}, {0.82, 1}, {0.9, 0}, {1, 0}};
constexpr Keyframe fourth[] = {{0, 0}, {0.6, 0}, {0.66, 1}, {0.82, 1}, {0.9, 0}, {1, 0}};

constexpr LoaderDot dots[] = {{36, 6, first}, {60, 10, second}, {92, 16, third}, {136, 28, fourth}};

} // namespace

std::span<const LoaderDot> LoaderDot::all() {
    return dots;
}

double LoaderDot::phase(std::chrono::system_clock::time_point time) {
    const double periods = time.time_since_epoch() / period;
    return periods - std::floor(periods);
}

double LoaderDot::opacity(double phase) const {
    if (keyframes.empty()) {
        return 0;
    }
    phase = std::clamp(phase, 0.0, 1.0);
    const auto later = std::find_if(keyframes.begin(), keyframes.end(),
                                    [phase](const Keyframe& frame) { return frame.time >= phase; });
    if (later == keyframes.begin()) {
        return later->value;
    }
    const Keyframe& earlier = *(later - 1);
    if (later == keyframes.end()) {
        return earlier.value;
    }
    return std::lerp(earlier.value, later->value, (phase - earlier.time) / (later->time - earlier.time));
}

double LoaderDot::stillOpacity() const {
    double highest = 0;
    for (const Keyframe& frame : keyframes) {
        highest = std::max(highest, frame.value);
    }
    return highest;
}

} // namespace WimbraKit

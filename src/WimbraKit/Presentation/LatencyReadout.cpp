#include "WimbraKit/Presentation/LatencyReadout.h"

#include "Base/Decimal.h"
#include "Base/Numbers.h"

#include <algorithm>

namespace WimbraKit {
namespace {

using Figure = LatencyReadout::Figure;

constexpr Figure LatencyReadout::* figures[] = {
    &LatencyReadout::rttMillis,
    &LatencyReadout::captureToDisplayMillis,
    &LatencyReadout::framesPerSecond,
    &LatencyReadout::megabitsPerSecond,
    &LatencyReadout::audioMillis,
    &LatencyReadout::audioVideoDriftMillis,
    &LatencyReadout::audioBufferMillis,
    &LatencyReadout::audioLossPercent,
    &LatencyReadout::audioConcealedPerSecond,
};

constexpr const char* missing = "—";
// Easing alone would never arrive at a steady value.
constexpr double snapDistance = 0.05;
constexpr int largestWhole = 999;

bool isKnown(Figure figure) {
    return figure && std::isfinite(*figure);
}

/// Within 0 to `highest`, and never a negative zero.
double limited(double value, double highest) {
    return value > 0 ? std::min(value, highest) : 0;
}

bool fitsAsWhole(double value) {
    return std::round(value) <= largestWhole;
}

std::string whole(double value) {
    return std::to_string(Base::rounded(limited(value, largestWhole)));
}

/// With one decimal, for as long as that makes three digits at most.
std::string threeDigits(double value) {
    return value < 99.95 ? Base::formatDecimal(value, 1) : whole(value);
}

} // namespace

LatencyReadout LatencyReadout::eased(const LatencyReadout& toward) const {
    LatencyReadout result = toward;
    for (const auto figure : figures) {
        const Figure& old = this->*figure;
        Figure& next = result.*figure;
        // Easing away from a NaN or an infinity would give NaN for ever.
        if (isKnown(old) && isKnown(next)) {
            const double step = *old + (*next - *old) * smoothing;
            next = std::abs(*next - step) < snapDistance ? *next : step;
        }
    }
    return result;
}

std::string LatencyReadout::millis(Figure figure) {
    if (!isKnown(figure)) {
        return missing;
    }
    return fitsAsWhole(*figure) ? whole(*figure) + " ms" : threeDigits(limited(*figure / 1000, 99.9)) + " s";
}

std::string LatencyReadout::drift(Figure figure) {
    if (!isKnown(figure)) {
        return missing;
    }
    const std::string size = millis(std::abs(*figure));
    if (std::round(*figure) == 0) {
        return size;
    }
    return (*figure < 0 ? "−" : "+") + size;
}

std::string LatencyReadout::frames(Figure figure) {
    return isKnown(figure) ? whole(*figure) + " fps" : missing;
}

std::string LatencyReadout::megabits(Figure figure) {
    return isKnown(figure) ? threeDigits(limited(*figure, largestWhole)) + " Mbps" : missing;
}

std::string LatencyReadout::percent(Figure figure) {
    return isKnown(figure) ? threeDigits(limited(*figure, 100)) + "%" : missing;
}

std::string LatencyReadout::perSecond(Figure figure) {
    return isKnown(figure) ? whole(*figure) + "/s" : missing;
}

std::string LatencyReadout::chipMillis(Figure figure) {
    return isKnown(figure) ? chipNumber(figure) + " ms" : missing;
}

std::string LatencyReadout::chipNumber(Figure figure) {
    if (!isKnown(figure)) {
        return missing;
    }
    return fitsAsWhole(*figure) ? whole(*figure) : "999+";
}

} // namespace WimbraKit

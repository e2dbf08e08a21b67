#pragma once

#include <array>
#include <string_view>

namespace WimbraKit {

/// How the remote picture fills its view: all of it shown, all of the view covered, or pixel for pixel.
enum class FitMode { fit, fill, actualSize };

constexpr std::array allFitModes{FitMode::fit, FitMode::fill, FitMode::actualSize};

/// The stored form.
[[nodiscard]] constexpr std::string_view rawValue(FitMode mode) {
    return std::array{"fit", "fill", "actualSize"}.at(static_cast<std::size_t>(mode));
}

} // namespace WimbraKit

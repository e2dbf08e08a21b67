#pragma once

namespace WimbraKit {

/// The form that the computer list takes.
enum class HostLayout { cards, rows, grid };

[[nodiscard]] constexpr HostLayout hostLayout(double width) {
    if (width < 500) {
        return HostLayout::cards;
    }
    return width < 700 ? HostLayout::rows : HostLayout::grid;
}

/// How many items of the `minimum` width fit side by side; at least one.
[[nodiscard]] constexpr int hostColumns(double width, double minimum, double spacing, double margin) {
    const double fitting = (width - 2 * margin + spacing) / (minimum + spacing);
    return fitting >= 1 ? static_cast<int>(fitting) : 1;
}

} // namespace WimbraKit

#pragma once

#include <QFont>

// The text styles. Sizes are in points at the standard text size.
namespace Cavuno::Style {

struct Font {
    int size = 13;
    QFont::Weight weight = QFont::Normal;
    bool isMonospaced = false;

    [[nodiscard]] constexpr Font medium() const { return {size, QFont::Medium, isMonospaced}; }
    [[nodiscard]] constexpr Font semibold() const { return {size, QFont::DemiBold, isMonospaced}; }
    [[nodiscard]] constexpr Font bold() const { return {size, QFont::Bold, isMonospaced}; }
    [[nodiscard]] constexpr Font monospaced() const { return {size, weight, true}; }

    /// The font at the user's text size.
    [[nodiscard]] QFont resolve() const;
};

namespace Fonts {

inline constexpr Font largeTitle{26};
inline constexpr Font title{22};
inline constexpr Font title2{18};
inline constexpr Font title3{16};
inline constexpr Font headline{14, QFont::DemiBold};
inline constexpr Font body{13};
inline constexpr Font callout{12};
inline constexpr Font subheadline{12};
inline constexpr Font footnote{11};
inline constexpr Font caption{11};
inline constexpr Font caption2{10};

} // namespace Fonts

/// `points` grown with the user's text size.
[[nodiscard]] int scaled(int points);

/// Whether text is so large that side-by-side layouts should stack.
[[nodiscard]] bool usesAccessibilitySizes();

} // namespace Cavuno::Style

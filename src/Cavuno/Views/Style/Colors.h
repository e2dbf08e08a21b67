#pragma once

#include "WimbraKit/Presentation/Color.h"

#include <QColor>

class QPalette;
class QWidget;

// The colours that views use: the brand palette and the roles made from it. A colour is resolved
// when it is painted, so a widget follows a change of appearance without being rebuilt.
namespace Cavuno::Style {

using WimbraKit::Appearance;
using WimbraKit::Color;

namespace Colors {

using namespace WimbraKit::Palette;

inline constexpr Color clear;
inline constexpr Color white{0xFFFFFF};
inline constexpr Color black{0x000000};
inline constexpr Color gray{0x989CA6};
inline constexpr Color orange = Color::adaptive(Color{0xC76A00}, Color{0xFFA53D});

inline constexpr Color primary = Color::adaptive(textPrimaryLight, textPrimaryDark);
inline constexpr Color secondary = Color::adaptive(textSecondaryLight, textSecondaryDark);
inline constexpr Color tertiary = secondary.opacity(0.7);
/// What translucent fills are made of. It is warm on light surfaces, where ink would turn the cream grey.
inline constexpr Color wash = Color::adaptive(Color{0x7A5226}, cream.opacity(0.7));
inline constexpr Color quaternary = wash.opacity(0.12); ///< a fill, not a text colour
inline constexpr Color separator = Color::adaptive(creamBorder, inkBorder);

inline constexpr Color adaptiveSuccess = Color::adaptive(successDeep, sage);
inline constexpr Color adaptiveApricot = Color::adaptive(apricotDeep, apricot);
inline constexpr Color accent = adaptiveApricot;

inline constexpr Color windowFill = Color::adaptive(cream, ink);
inline constexpr Color tileFill = Color::adaptive(creamRaised, inkRaised); ///< cards, footer bars
inline constexpr Color wellFill = Color::adaptive(creamSunken, inkBorder);
inline constexpr Color chipFill = Color::adaptive(creamRaised, ink);

} // namespace Colors

inline constexpr double disabledOpacity = 0.4;

/// What a widget paints itself at: faint while disabled, unless it is faded as a part of something larger.
[[nodiscard]] double opacityOf(const QWidget& widget);

[[nodiscard]] Appearance appearanceOf(const QPalette& palette);

[[nodiscard]] QColor resolve(Color color, Appearance appearance);
[[nodiscard]] QColor resolve(Color color, const QPalette& palette);
[[nodiscard]] QColor resolve(Color color, const QWidget& widget);

/// The palette that standard controls use in `appearance`.
[[nodiscard]] QPalette paletteFor(Appearance appearance);

} // namespace Cavuno::Style

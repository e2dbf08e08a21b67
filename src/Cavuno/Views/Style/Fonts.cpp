#include "Cavuno/Views/Style/Fonts.h"

#include "Cavuno/Views/Style/Theme.h"

namespace Cavuno::Style {

QFont Font::resolve() const {
    QFont font(isMonospaced ? QStringLiteral("monospace") : QStringLiteral("Inter"));
    font.setStyleHint(isMonospaced ? QFont::Monospace : QFont::SansSerif, QFont::NoSubpixelAntialias);
    // Full hinting would round every advance and spoil the spacing at small sizes.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setPixelSize(scaled(size));
    font.setWeight(weight);
    return font;
}

int scaled(int points) {
    return qRound(points * Theme::textScale());
}

bool usesAccessibilitySizes() {
    return Theme::textScale() >= 1.5;
}

} // namespace Cavuno::Style

/*
 * Turns colours that have a light and a dark form into plain QColor values at the moment of
 * painting. Lookups run from widget to palette to appearance, and the appearance is read off the
 * palette's window colour. A palette from paletteFor therefore has to keep its light and dark
 * window colours on opposite sides of that threshold.
 */
#include "Cavuno/Views/Style/Colors.h"

#include <QPalette>
#include <QWidget>

namespace Cavuno::Style {

double opacityOf(const QWidget& widget) {
    // Climbs only while each ancestor is itself disabled. A graphics effect on that chain is taken
    // to do the fading, so 1 is returned and the widget isn't dimmed twice.
    for (const QWidget* part = &widget; part && !part->isEnabled(); part = part->parentWidget()) {
        if (part->graphicsEffect()) {
            return 1;
        }
    }
    return widget.isEnabled() ? 1 : disabledOpacity;
}

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor resolve(Color color, Appearance appearance) {
    const Color::Value value = color.in(appearance);
    QColor resolved = QColor::fromRgb(value.rgb);
    // fromRgb ignores alpha, so the opacity has to be set separately.
    resolved.setAlphaF(static_cast<float>(value.opacity));
    return resolved;
}

QColor resolve(Color color, const QPalette& palette) {
    return resolve(color, appearanceOf(palette));
}

QColor resolve(Color color, const QWidget& widget) {
    return resolve(color, widget.palette());
}

QPalette paletteFor(Appearance appearance) {
    constexpr std::pair<QPalette::ColorRole, Color> roles[] = {
        {QPalette::Window, Colors::windowFill},    {QPalette::WindowText, Colors::primary},
        {QPalette::Base, Colors::tileFill},        {QPalette::AlternateBase, Colors::wellFill},
        {QPalette::Text, Colors::primary},         {QPalette::PlaceholderText, Colors::tertiary},
        {QPalette::Button, Colors::wellFill},      {QPalette::ButtonText, Colors::primary},
        {QPalette::Highlight, Colors::apricot},    {QPalette::HighlightedText, Colors::onAccent},
        {QPalette::ToolTipBase, Colors::tileFill}, {QPalette::ToolTipText, Colors::primary},
        {QPalette::Link, Colors::accent},          {QPalette::LinkVisited, Colors::accent},
    };
    QPalette palette(resolve(Colors::wellFill, appearance), resolve(Colors::windowFill, appearance));
    for (const auto& [role, color] : roles) {
        palette.setColor(role, resolve(color, appearance));
    }
    // setColor without a group covers every group, so the disabled text colours must come after
    // the loop above or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, resolve(Colors::tertiary, appearance));
    }
    return palette;
}

} // namespace Cavuno::Style

#pragma once

#include <QProxyStyle>

// Draws the standard controls that views use as they come (text fields, menus, scroll bars, tool tips, the focus ring)
// to match the rest. The theme installs it.
namespace Cavuno::Style {

/// The dynamic property that gives the corner radius which a widget's focus ring follows.
inline constexpr char focusRadiusProperty[] = "focusRadius";
/// The dynamic property that marks a menu's action as destructive.
inline constexpr char destructiveProperty[] = "isDestructive";
/// The dynamic property that names the symbol of a menu's action.
inline constexpr char symbolProperty[] = "symbol";

class ControlStyle : public QProxyStyle {
public:
    ControlStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override;
};

} // namespace Cavuno::Style

/*
 * Draws and measures line edits, menus, scroll bars, tool tip panels and focus frames, and leaves
 * the rest to Qt's Fusion style. Each override picks out the elements it handles and forwards the
 * others to QProxyStyle. Sizes and drawing depend on each other: the insets and columns reserved
 * when a control is measured are the ones used up when it is painted. What a style option can't
 * carry, such as a ring's radius or an item's symbol, arrives through dynamic properties on the
 * widget or action.
 */
#include "Cavuno/Views/Style/ControlStyle.h"

#include "Cavuno/Views/Style/Fonts.h"
#include "Cavuno/Views/Style/Surface.h"
#include "Cavuno/Views/Style/Symbol.h"

#include <QFocusFrame>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace Cavuno::Style {
namespace {

// How far the focus frame extends beyond its control on each side. pixelMetric hands it to Qt as
// the frame's margins and drawFocusRing adds it to the corner radius, so both must use the same
// value.
constexpr int focusRingReach = 4;
constexpr int focusRingWidth = 3;
constexpr int fieldInset = 8;
constexpr int menuRowInset = 10;
// The symbol column and the widest text are passed through scaled() where they are used and grow
// with the text size. The insets stay fixed.
constexpr int menuSymbolColumn = 24;
constexpr int widestMenuText = 420;
constexpr int scrollBarWidth = 10;
constexpr int shortestThumb = 32;

void drawField(const QStyleOption& option, QPainter& painter) {
    constexpr double radius = 8;
    constexpr Color edge = Color::adaptive(Colors::creamBorder, Colors::slate.opacity(0.6));
    Surface{.fill = Colors::tileFill, .radius = radius, .border = edge, .followsContrast = true}.paint(
        painter, option.rect, option.palette);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The 2-pixel pen is centred 1 pixel inside the edge, so the focus outline covers the
        // outermost 2 pixels and isn't clipped. The radius shrinks by the same 1 pixel to stay
        // concentric with the field.
        painter.strokePath(roundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), radius - 1),
                           QPen(resolve(Colors::apricot, option.palette), 2));
    }
}

// The option's rectangle is the control grown by focusRingReach. Insetting the path by half the
// pen keeps the whole stroke inside it: the path runs 4 - 1.5 = 2.5 pixels outside the control,
// and the stroke covers 1 to 4 pixels out, leaving a 1-pixel gap. A control radius of 7 gives a
// path radius of 9.5, which keeps the corners concentric. The colour follows the framed widget's
// own palette.
void drawFocusRing(const QStyleOption& option, QPainter& painter, const QFocusFrame& frame) {
    const double radius = frame.widget() ? frame.widget()->property(focusRadiusProperty).toDouble() : 0;
    constexpr double half = focusRingWidth / 2.0;
    const QPalette& palette = frame.widget() ? frame.widget()->palette() : option.palette;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(
        roundedRect(QRectF(option.rect).adjusted(half, half, -half, -half), radius + focusRingReach - half),
        QPen(resolve(Colors::accent, palette), focusRingWidth));
}

// A menu item's style option doesn't hold its QAction, so the action is looked up by the middle of
// the row. The result is null when the widget isn't a QMenu, and drawMenuItem then draws without a
// symbol or destructive colour.
const QAction* actionAt(const QStyleOption& option, const QWidget* widget) {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu ? menu->actionAt(option.rect.center()) : nullptr;
}

void drawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter, const QAction* action) {
    QRect content = item.rect.adjusted(menuRowInset, 0, -menuRowInset, 0);
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        painter.fillRect(QRect(content.left(), content.center().y(), content.width(), 1),
                         resolve(Colors::separator, item.palette));
        return;
    }

    // A disabled row gets neither the highlight nor the destructive colour, even if it is selected
    // or marked.
    const bool isEnabled = item.state.testFlag(QStyle::State_Enabled);
    if (isEnabled && item.state.testFlag(QStyle::State_Selected)) {
        Surface{.fill = Colors::apricot.opacity(0.22), .radius = 7}.paint(painter, item.rect, item.palette);
    }
    const bool isDestructive = action && action->property(destructiveProperty).toBool();
    const Color enabledColor = isDestructive ? Colors::danger : Colors::primary;
    const QColor color = resolve(isEnabled ? enabledColor : Colors::secondary, item.palette);

    const auto square = [&](int left, int size) { return QRectF(left, content.top(), scaled(size), content.height()); };
    if (const QString name = action ? action->property(symbolProperty).toString() : QString(); !name.isEmpty()) {
        paintSymbol(painter, square(content.left(), 14), name.toStdString(), color);
        // Only rows with a symbol are indented, so the title of a row without one starts at the
        // left inset.
        content.adjust(scaled(menuSymbolColumn), 0, 0, 0);
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        paintSymbol(painter, square(content.right() - scaled(10), 10), "chevron.right", color, true);
    }

    painter.setFont(item.font);
    painter.setPen(color);
    // QMenu joins title and shortcut with a tab: "Open\tCtrl+O" gives "Open" here and "Ctrl+O" for
    // the right-aligned text below. Hiding mnemonics in both measuring and drawing keeps the
    // elided width true to what is painted.
    const QString title = QFontMetrics(item.font).elidedText(item.text.section(u'\t', 0, 0), Qt::ElideRight,
                                                             content.width(), Qt::TextHideMnemonic);
    painter.drawText(content, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, title);
    painter.setPen(resolve(Colors::tertiary, item.palette));
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignRight, item.text.section(u'\t', 1));
}

// The thumb takes the share of the track that a page takes of the whole content. With a track of
// 400, a range of 0 to 600 and a page of 200, it is 400 * 200 / 800 = 100 long and has 300 pixels
// of travel, so position 300 starts it at 150. A page of 200 in a total of 10000 would give 8,
// which is raised to 32.
QRect scrollThumb(const QStyleOptionSlider& bar) {
    const bool isVertical = bar.orientation == Qt::Vertical;
    const int track = isVertical ? bar.rect.height() : bar.rect.width();
    // Converting to double first keeps a very wide range from overflowing int. An empty total
    // makes the thumb fill the track.
    const double total = static_cast<double>(bar.maximum) - bar.minimum + bar.pageStep;
    const int proportional = total > 0 ? static_cast<int>(track * (bar.pageStep / total)) : track;
    // The outer min wins over the shortest length, so a track under 32 pixels never gets a thumb
    // longer than itself.
    const int length = std::min(track, std::max(proportional, shortestThumb));
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, track - length, bar.upsideDown);
    return isVertical ? QRect(0, start, bar.rect.width(), length) : QRect(start, 0, length, bar.rect.height());
}

/// A scroll bar without arrows: the thumb, and the track on either side of it.
QRect scrollBarPart(const QStyleOptionSlider& bar, QStyle::SubControl part) {
    const QRect thumb = scrollThumb(bar);
    const bool isVertical = bar.orientation == Qt::Vertical;
    switch (part) {
    case QStyle::SC_ScrollBarSlider: return thumb;
    case QStyle::SC_ScrollBarGroove: return bar.rect;
    case QStyle::SC_ScrollBarSubPage: return {bar.rect.topLeft(), isVertical ? thumb.topRight() : thumb.bottomLeft()};
    case QStyle::SC_ScrollBarAddPage:
        return {isVertical ? thumb.bottomLeft() : thumb.topRight(), bar.rect.bottomRight()};
    // The arrow buttons get an empty rectangle and so take up no space and no clicks.
    default: return {};
    }
}

} // namespace

ControlStyle::ControlStyle() : QProxyStyle(QStringLiteral("fusion")) {}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The helpers change pen, font and render hints on a painter that the caller goes on using,
    // hence the save and restore here and in the other draw methods.
    painter->save();
    switch (element) {
    case PE_PanelLineEdit: drawField(*option, *painter); break;
    case PE_PanelMenu:
    case PE_PanelTipLabel:
        // Square, since rounded corners would need a compositor.
        Surface{.fill = Colors::tileFill, .border = Colors::separator, .followsContrast = true}.paint(
            *painter, option->rect, option->palette);
        break;
    // Nothing is drawn for these: the panels above already paint their own borders, and the focus
    // frame stands in for the usual focus rectangle.
    case PE_FrameMenu:
    case PE_FrameLineEdit:
    case PE_FrameFocusRect: break;
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    painter->restore();
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* frame = qobject_cast<const QFocusFrame*>(widget);
    painter->save();
    if (element == CE_MenuItem && item) {
        drawMenuItem(*item, *painter, actionAt(*option, widget));
    } else if (element == CE_FocusFrame && frame) {
        // An element whose option or widget has an unexpected type falls through to the base
        // style. CE_MenuEmptyArea is skipped altogether, which leaves the panel's fill showing.
        drawFocusRing(*option, *painter, *frame);
    } else if (element != CE_MenuEmptyArea) {
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    painter->restore();
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Sliders pass the same option type as scroll bars, so the cast alone can't tell them apart.
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool isActive = bar->state.testAnyFlags(State_MouseOver | State_Sunken);
    painter->save();
    // The thumb is translucent, so the whole bar is covered first to keep earlier pixels from
    // showing through.
    painter->fillRect(bar->rect, bar->palette.window());
    Surface{.fill = Colors::secondary.opacity(isActive ? 0.7 : 0.35), .radius = capsule}.paint(
        *painter, scrollThumb(*bar).adjusted(2, 2, -2, -2), bar->palette);
    painter->restore();
}

QRect ControlStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                   const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Hit testing and painting both go through scrollThumb, so the thumb is grabbed exactly where
    // it is drawn, apart from the 2-pixel margin around it.
    return control == CC_ScrollBar && bar ? scrollBarPart(*bar, part)
                                          : QProxyStyle::subControlRect(control, option, part, widget);
}

QRect ControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    return element == SE_LineEditContents ? option->rect.adjusted(fieldInset, 0, -fieldInset, 0)
                                          : QProxyStyle::subElementRect(element, option, widget);
}

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
    if (type == CT_LineEdit) {
        // Adds back the inset that subElementRect takes from each side, so the text keeps the
        // width it asked for.
        return {size.width() + 2 * fieldInset, scaled(32)};
    }
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); type == CT_MenuItem && item) {
        // At the standard text size, a title 500 wide is capped to 420 and the row becomes 420 +
        // 24 + 40 = 484. The symbol column is reserved whether or not the item has a symbol. Two
        // of the four insets are the side margins in drawMenuItem, and the others are slack
        // between title and shortcut.
        const int width = std::min(size.width(), scaled(widestMenuText)) + scaled(menuSymbolColumn) + 4 * menuRowInset;
        return {width, item->menuItemType == QStyleOptionMenuItem::Separator ? 9 : scaled(30)};
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int ControlStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_FocusFrameHMargin:
    case PM_FocusFrameVMargin: return focusRingReach;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_ToolTipLabelFrameWidth: return 5;
    // The menu's border is painted inside its panel, so no extra frame width is set aside.
    case PM_MenuPanelWidth: return 0;
    case PM_ScrollBarExtent: return scrollBarWidth;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* result) const {
    switch (hint) {
    // The focus frame is stacked over its control and left unmasked, since drawFocusRing paints
    // only the ring. The other zeros keep disabled menu items from becoming active and mnemonics
    // from being underlined.
    case SH_FocusFrame_AboveWidget: return 1;
    case SH_FocusFrame_Mask:
    case SH_Menu_AllowActiveAndDisabled:
    case SH_UnderlineShortcut: return 0;
    default: return QProxyStyle::styleHint(hint, option, widget, result);
    }
}

} // namespace Cavuno::Style

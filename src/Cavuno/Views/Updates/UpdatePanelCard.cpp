/*
 * Lays out a notice's card at a fixed width and paints its background by hand. The constructor
 * puts the badged icon and the texts in a row above the actions, then floats the close button over
 * the top-right corner. Qt paints a widget before its children, so the glow and the actions'
 * shadow lie behind them. The actions widget is kept so that painting can ask where it is.
 */
#include "Cavuno/Views/Updates/UpdatePanelCard.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QPainter>
#include <QPainterPath>

namespace Cavuno {
namespace {

using namespace Style;

constexpr int iconSide = 48;
constexpr int iconSpacing = 12;
// The badge's 4 points, and the half of its outline that lies outside it.
constexpr int badgeOverhang = 5;

constexpr ButtonLook closeLook{.surface = {.fill = Colors::white.opacity(0.08), .radius = capsule},
                               .hoveredFill = Colors::white.opacity(0.14),
                               .pressedFill = Colors::white.opacity(0.2),
                               .foreground = Colors::fog};

QWidget* badgedIcon(std::string_view badge, Color badgeColor) {
    QWidget* mark = symbol(badge, {.size = 11, .color = Colors::ink, .isBold = true});
    // The ink disc is 22 across and the badge 18, which leaves a ring of 2 around the badge to set
    // it off from the icon.
    QWidget* outlined = box({22, 22}, {.fill = Colors::ink, .radius = capsule},
                            box({18, 18}, {.fill = badgeColor, .radius = capsule}, mark));
    QWidget* icon = padded({0, 0, badgeOverhang, badgeOverhang}, applicationIcon(iconSide));
    overlay(icon, outlined, Qt::AlignRight | Qt::AlignBottom);
    return decorative(uncompressed(icon));
}

} // namespace

UpdatePanelCard::UpdatePanelCard(const Parts& parts)
    : Stack(Qt::Vertical, {.spacing = 12, .padding = padding, .align = Align::trailing}),
      actions_(parts.actions),
      actionsShadowRadius_(parts.actionsShadowRadius) {
    QWidget* title = heading(text(parts.title, {.font = Font{15}.semibold(), .color = Colors::cream}));
    // The padding keeps the texts from under the close button.
    QWidget* texts = fillWidth(column({.spacing = 4, .padding = {0, 0, 24, 0}}, {title, parts.content}));
    // The icon's widget includes the overhang on its right, so the row's spacing is reduced by as
    // much: 5 of overhang and 12 - 5 = 7 of spacing keep the texts 12 from the icon.
    add({
        row({.spacing = iconSpacing - badgeOverhang, .align = Align::leading},
            {badgedIcon(parts.badge, parts.badgeColor), texts}),
        parts.actions,
    });
    overlay(this, symbolButton(closeLook, Base::localized("Close"), "xmark", 28, parts.onClose, 11)->asCancel(),
            Qt::AlignRight | Qt::AlignTop, 12);

    setFixedWidth(scaled(400));
    spokenAs(parts.title, this);
    // Screen readers speak a notification when it appears, without its having the focus.
    accessibleTraits(this).role = QAccessible::Notification;
}

void UpdatePanelCard::paintEvent(QPaintEvent*) {
    constexpr Surface surface{.fill = Colors::ink, .radius = radius, .border = Colors::inkBorder};
    // Centred on the widget's origin: the glow starts in the top-left corner and has faded out at
    // a distance of 240.
    QRadialGradient glow(QPointF(), 240);
    glow.setColorAt(0, resolve(Colors::apricot.opacity(0.18), *this));
    glow.setColorAt(1, resolve(Colors::apricot.opacity(0), *this));

    QPainter painter(this);
    surface.paint(painter, rect(), palette());
    painter.fillPath(roundedRect(rect(), radius), glow);
    // Comes after the glow, which would otherwise tint the border.
    surface.paintBorder(painter, rect(), palette());
    if (actionsShadowRadius_) {
        // The geometry is read at each painting, so the shadow follows the actions when the layout
        // moves them.
        Shadow{.opacity = 0.3, .blur = 8, .dy = 4}.paint(painter, actions_->geometry(), *actionsShadowRadius_);
    }
}

} // namespace Cavuno

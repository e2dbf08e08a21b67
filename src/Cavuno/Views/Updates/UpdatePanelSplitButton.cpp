/*
 * Joins a main button and a chevron into one rounded shape and slides a menu out below it. The
 * shared menuOpen_ value is the one source of truth: the chevron and the menu's rows write it, and
 * a watch leads from it to followMenuOpen, which moves the focus and then animates openness_ or
 * sets it at once. setOpenness turns that number into the chevron's angle and the menu's position
 * and opacity. Without items there is no chevron, menu or watch.
 */
#include "Cavuno/Views/Updates/UpdatePanelSplitButton.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace Cavuno {
namespace {

using namespace Style;

constexpr int buttonHeight = 36;
constexpr int menuGap = 8;
constexpr int slideDistance = 8;
constexpr int animationMilliseconds = 200;

/// A rectangular part of an apricot button, whose outer corners are round.
class Segment : public Button {
public:
    /// `shape` is the whole button; null when this is all of it.
    Segment(std::string_view title, QWidget* content, Padding padding, Action action, const QWidget* shape)
        : Button(title, content, {.surface = {.radius = UpdatePanelSplitButton::radius}}, padding, std::move(action)),
          shape_(shape ? shape : this) {
        setFixedHeight(scaled(buttonHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Surface surface{.fill = isDown() ? Colors::apricotPressed : Colors::apricot,
                              .radius = UpdatePanelSplitButton::radius};
        QPainter painter(this);
        // Each segment paints the whole button's shape, shifted into its own coordinates, and Qt
        // clips it to the segment. For a segment at x = 200 the shape starts at -200, so its left
        // edge comes out straight and its right corners round.
        surface.paint(painter, QRect(mapFrom(shape_, QPoint()), shape_->size()), palette());
    }

    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    // Must be the segment itself or an ancestor of it, as mapFrom requires.
    const QWidget* shape_;
};

class Chevron final : public Segment {
public:
    /// It has turned over when `turn` is 1.
    Chevron(const double& turn, Action action, const QWidget* shape)
        : Segment(Base::localized("More options"), new QWidget, 0, std::move(action), shape), turn_(turn) {
        setFixedWidth(scaled(buttonHeight));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        Segment::paintEvent(event);
        const double side = scaled(11);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With the origin in the centre, the chevron turns on the spot: a turn of 0.5 is 90
        // degrees.
        painter.translate(QRectF(rect()).center());
        painter.rotate(180 * turn_);
        paintSymbol(painter, {-side / 2, -side / 2, side, side}, "chevron.down", resolve(Colors::ink, *this), true);
    }

private:
    // A reference to the owner's value, so that each repaint uses the current one; setOpenness
    // asks for the repaint.
    const double& turn_;
};

Button* labelledSegment(std::string_view label, Action action, const QWidget* shape) {
    QWidget* content = text(label, {.font = Fonts::body.semibold(), .color = Colors::ink, .lines = 1});
    return (new Segment(label, content, {16, 0}, std::move(action), shape))->asDefault();
}

} // namespace

UpdatePanelSplitButton::UpdatePanelSplitButton(std::string_view label, Base::Observed<bool>& menuOpen, Action onPrimary,
                                               std::vector<UpdatePanelMenuItem> items, QWidget& canvas)
    : Stack(Qt::Horizontal, {.spacing = 0, .surface = {.fill = Colors::apricot, .radius = radius}}),
      menuOpen_(menuOpen),
      primary_(labelledSegment(label, std::move(onPrimary), this)) {
    add(primary_);
    if (items.empty()) {
        return;
    }

    const auto toggle = [this] {
        // Set before the write that leads to followMenuOpen. Nothing else sets it, so a menu
        // closed by choosing a row goes without a slide.
        animatesNextChange_ = !Theme::preferences().reducesMotion;
        menuOpen_ = !*menuOpen_;
    };
    chevron_ = new Chevron(openness_, toggle, this);
    add({decorative(box({1, scaled(buttonHeight)}, {.fill = Colors::ink.opacity(0.2)})), chevron_});

    menu_ = new UpdatePanelMenu(std::move(items), [this] { menuOpen_ = false; }, canvas);
    menu_->hide();

    animation_.setDuration(animationMilliseconds);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& openness) { setOpenness(openness.toDouble()); });
    watch(this, [this] { return *menuOpen_; }, [this](bool isOpen) { followMenuOpen(isOpen); });
}

int UpdatePanelSplitButton::menuReach() const {
    return menu_ ? menuGap + menu_->bodySize().height() : 0;
}

QRect UpdatePanelSplitButton::menuRect() const {
    if (!menu_) {
        return {};
    }
    const QSize size = menu_->bodySize();
    // The right edges line up: under a button 300 wide, a body 240 wide starts at x = 60 before
    // the mapping to the canvas.
    return {mapTo(menu_->parentWidget(), QPoint(width() - size.width(), height() + menuGap)), size};
}

bool UpdatePanelSplitButton::event(QEvent* event) {
    // The menu is a child of the canvas and does not move along with the button, so it has to be
    // placed again.
    if (event->type() == QEvent::Move && openness_ > 0) {
        setOpenness(openness_);
    }
    return Stack::event(event);
}

void UpdatePanelSplitButton::followMenuOpen(bool isOpen) {
    // A shortcut is matched before the focused widget gets the key, so the main button's would
    // take the Return meant for the highlighted row.
    for (QShortcut* shortcut : primary_->findChildren<QShortcut*>()) {
        shortcut->setEnabled(!isOpen);
    }
    if (isOpen) {
        // Closing gives the focus back to this widget if the menu still has it. The pointer clears
        // itself when the widget is deleted, and then the window gets the focus.
        formerFocus_ = window()->focusWidget();
        menu_->show();
        menu_->raise();
        menu_->setFocus();
    } else if (menu_->isAncestorOf(window()->focusWidget())) {
        (formerFocus_ ? formerFocus_.get() : window())->setFocus();
    }
    menu_->setOpen(isOpen);

    animation_.stop();
    const double target = isOpen ? 1 : 0;
    if (std::exchange(animatesNextChange_, false)) {
        // Starts from the present openness, so a click in mid-slide turns back from there, say
        // from 0.6 to 0, without a jump.
        animation_.setKeyValues({{0, openness_}, {1, target}});
        animation_.start();
    } else {
        setOpenness(target);
    }
}

void UpdatePanelSplitButton::setOpenness(double openness) {
    openness_ = openness;
    chevron_->update();
    // An opening menu also passes through 0, so openness alone must not hide it.
    if (openness == 0 && !*menuOpen_) {
        menu_->hide();
        return;
    }
    // The body slides down into place: at 0.5 it is still 8 * 0.5 = 4 too high, at 1 it has
    // arrived.
    menu_->placeBody(menuRect().topLeft() - QPoint(0, qRound(slideDistance * (1 - openness))));

    // An effect costs the text its sharpness, so there is none at rest.
    QGraphicsOpacityEffect* fade = nullptr;
    if (openness < 1) {
        fade = new QGraphicsOpacityEffect;
        fade->setOpacity(openness);
    }
    // The menu owns its effect and deletes the former one here; null just removes it.
    menu_->setGraphicsEffect(fade);
}

Button* updatePanelButton(std::string_view label, Action action) {
    return labelledSegment(label, std::move(action), nullptr);
}

} // namespace Cavuno

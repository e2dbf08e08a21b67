/*
 * Draws the dropdown and handles its keys. The menu itself is meant to hold the focus while its
 * rows decline it, so key presses arrive in event(), which moves an index over the rows. A click
 * and Return both end in the row's own handler, which closes the menu before it runs the item's
 * action. While the menu is closed the index is empty, and keys go on to the base class.
 */
#include "Cavuno/Views/Updates/UpdatePanelMenu.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QKeyEvent>
#include <QPainter>

namespace Cavuno {

using namespace Style;

namespace {

constexpr Shadow shadow{.opacity = 0.45, .blur = 16, .dy = 8};
// Follows from the shadow's blur of 16 and its shift of 8: 16 at the sides, 16 - 8 = 8 above and
// 16 + 8 = 24 below. Change both together, or the widget's edge cuts the shadow off.
constexpr QMargins shadowRoom(16, 8, 16, 24);
constexpr Surface bodySurface{
    .fill = Colors::inkRaised, .radius = UpdatePanelMenu::radius, .border = Colors::inkBorder};

QWidget* rowLabel(const UpdatePanelMenuItem& item) {
    return row({}, {
                       text(item.label, {.color = Colors::cream, .lines = 1}),
                       spacer(8),
                       item.external ? symbol("arrow.up.right", {.size = 11, .color = Colors::fog}) : nullptr,
                   });
}

} // namespace

/// A row, tinted while it is highlighted, under the pointer or pressed.
class UpdatePanelMenuRowStyle final : public Button {
public:
    UpdatePanelMenuRowStyle(const UpdatePanelMenuItem& item, Action action)
        : Button(item.label, rowLabel(item), {}, {12, 0}, std::move(action)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(scaled(32));
        // A click must not draw the focus away from the menu, whose event() needs the key presses.
        setFocusPolicy(Qt::NoFocus);
    }

    void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (highlighted_ || underMouse() || isDown()) {
            QPainter painter(this);
            Surface{.fill = Colors::apricot.opacity(0.18), .radius = 7}.paint(painter, rect(), palette());
        }
    }

private:
    bool highlighted_ = false;
};

UpdatePanelMenu::UpdatePanelMenu(std::vector<UpdatePanelMenuItem> items, const Action& close, QWidget& canvas)
    : Stack(Qt::Vertical, {.padding = {shadowRoom.left(), shadowRoom.top(), shadowRoom.right(), shadowRoom.bottom()}}),
      body_(fixedWidth(scaled(240), column({.spacing = 0, .padding = 4, .surface = bodySurface}))) {
    for (const UpdatePanelMenuItem& item : items) {
        // Holds copies of both actions, since the items are gone once the constructor returns.
        const auto choose = [close, action = item.action] {
            close();
            action();
        };
        rows_.push_back(new UpdatePanelMenuRowStyle(item, choose));
        body_->add({item.separatorBefore ? padded({0, 4}, divider(Colors::inkBorder)) : nullptr, rows_.back()});
    }
    add(body_);
    setParent(&canvas);
    spokenAs(Base::localized("More options"), this);
    accessibleTraits(this).role = QAccessible::Grouping;
}

QSize UpdatePanelMenu::bodySize() const {
    return {body_->minimumWidth(), body_->sizeHint().height()};
}

void UpdatePanelMenu::placeBody(QPoint origin) {
    // The widget is larger than the body by the shadow's room: a body placed at (100, 50) puts the
    // widget's corner at (84, 42).
    setGeometry(QRect(origin, bodySize()).marginsAdded(shadowRoom));
}

void UpdatePanelMenu::setOpen(bool isOpen) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !isOpen);
    // Row 0 must exist, so a menu needs at least one item before it is opened.
    highlight(isOpen ? std::optional(0) : std::nullopt);
}

bool UpdatePanelMenu::event(QEvent* event) {
    if (event->type() != QEvent::KeyPress || !highlighted_) {
        return Stack::event(event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const int count = static_cast<int>(rows_.size());
    switch (key.key()) {
    case Qt::Key_Down: highlight((*highlighted_ + 1) % count); return true;
    // Adding the count keeps the remainder from going negative: with 3 rows, Up from row 0 gives
    // (0 - 1 + 3) % 3 = 2, the last row.
    case Qt::Key_Up: highlight((*highlighted_ - 1 + count) % count); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A repeat is the press that opened the menu, still held.
        if (!key.isAutoRepeat()) {
            rows_[*highlighted_]->click();
        }
        return true;
    default: return Stack::event(event);
    }
}

void UpdatePanelMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shadow.paint(painter, body_->geometry(), radius);
}

void UpdatePanelMenu::highlight(std::optional<int> index) {
    highlighted_ = index;
    for (UpdatePanelMenuRowStyle* row : rows_) {
        row->setHighlighted(index && row == rows_[*index]);
    }
    if (index) {
        // The rows do not take the real focus, so screen readers are told of the highlight as
        // though it were the focus.
        QAccessibleEvent focus(rows_[*index], QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace Cavuno

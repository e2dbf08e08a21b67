/*
 * Builds widget trees out of rows and columns, and paints a surface behind each. The free
 * functions create a Stack and pass their children through Stack::add, which adapts spacers and
 * text to the stack's axis before its StackLayout takes them over. StackLayout does the measuring
 * and placing; the code here decides which widgets are in it, in what order and whether they show.
 * Two helpers work outside that layout: FirstThatFits places its own children, and overlay
 * positions a child by hand whenever sizes change.
 */
#include "Cavuno/Views/Style/Stack.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Text.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>

#include <unordered_set>

namespace Cavuno::Style {
namespace {

// Does not know its direction when it is made: until Stack::add calls stretchAlong, it neither
// expands nor keeps its minimum length.
class Spacer : public QWidget {
public:
    explicit Spacer(int minimumLength) : minimumLength_(minimumLength) {}

    void stretchAlong(Qt::Orientation axis) {
        if (axis == Qt::Horizontal) {
            fillWidth(this)->setMinimumWidth(minimumLength_);
        } else {
            fillHeight(this)->setMinimumHeight(minimumLength_);
        }
    }

    [[nodiscard]] QSize sizeHint() const override { return {0, 0}; }

private:
    int minimumLength_;
};

// Holds all arrangements as children and shows one at a time. It has no layout, so it passes size
// questions to the arrangement that fits and sets the geometry itself. The list must not be empty,
// as front() and back() are read unchecked.
class FirstThatFits : public QWidget {
public:
    explicit FirstThatFits(std::initializer_list<QWidget*> arrangements) : arrangements_(arrangements) {
        for (QWidget* arrangement : arrangements_) {
            arrangement->setParent(this);
            arrangement->hide();
        }
        fillWidth(this);
    }

    [[nodiscard]] QSize sizeHint() const override { return arrangements_.front()->sizeHint(); }
    // The last arrangement is the fallback, so its minimum width bounds the whole. Its height is
    // left to heightForWidth, since it depends on which arrangement is chosen.
    [[nodiscard]] QSize minimumSizeHint() const override {
        return {arrangements_.back()->minimumSizeHint().width(), 0};
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        const QWidget* chosen = choose(width);
        return chosen->hasHeightForWidth() ? chosen->heightForWidth(width) : chosen->sizeHint().height();
    }

protected:
    bool event(QEvent* event) override {
        // An arrangement's natural size may have changed. Without a layout here, nothing else
        // would tell the parent to measure again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
            showChosen();
        }
        return QWidget::event(event);
    }

private:
    // With natural widths of 300, 200 and 100, a width of 250 picks the second, and a width of 50
    // falls back to the third though it does not fit.
    [[nodiscard]] QWidget* choose(int width) const {
        for (QWidget* arrangement : arrangements_) {
            if (arrangement->sizeHint().width() <= width) {
                return arrangement;
            }
        }
        return arrangements_.back();
    }

    void showChosen() {
        QWidget* chosen = choose(width());
        // Placed before it is shown, so that it does not appear at its old size.
        chosen->setGeometry(rect());
        for (QWidget* arrangement : arrangements_) {
            arrangement->setVisible(arrangement == chosen);
        }
    }

    std::vector<QWidget*> arrangements_;
};

} // namespace

Stack::Stack(Qt::Orientation axis, const StackOptions& options)
    : layout_(new StackLayout(axis, options.align.value_or(axis == Qt::Vertical ? Align::leading : Align::center),
                              options.justify)),
      surface_(options.surface) {
    layout_->setSpacing(options.spacing);
    layout_->setContentsMargins(options.padding.margins);
    setLayout(layout_);
}

void Stack::add(QWidget* child) {
    if (!child) {
        return;
    }
    if (auto* space = dynamic_cast<Spacer*>(child)) {
        space->stretchAlong(layout_->axis());
    }
    // Lines of text in a column should start, centre or end as the column's children do; in a row,
    // the alignment is across the text and says nothing about its lines.
    if (auto* words = dynamic_cast<Text*>(child); words && layout_->axis() == Qt::Vertical) {
        words->inheritAlignment(layout_->align());
    }
    // A widget that was never shown counts as hidden too; the attribute tells it from one that was
    // hidden on purpose, which must stay so.
    const bool staysHidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    layout_->addWidget(child);
    // Qt would show it only on the next turn of the event loop, after a layout without it.
    if (isVisible() && !staysHidden) {
        child->show();
    }
}

void Stack::add(std::initializer_list<QWidget*> children) {
    for (QWidget* child : children) {
        add(child);
    }
}

void Stack::clear() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        QWidget* child = item->widget();
        // Deleting the layout item leaves its widget alive; discard deals with that.
        delete item;
        discard(child);
    }
    layout_->invalidate();
}

// Takes every item out, discards the widgets that do not stay, and adds the wanted ones back in
// order. From A, B, C to C, D, A, only B is discarded and only D is new, so the stack is not
// hidden meanwhile. `children` must hold no null: add would skip it, but raise is called on each.
void Stack::arrange(const std::vector<QWidget*>& children) {
    std::unordered_set<QWidget*> present;
    for (int index = 0; index < layout_->count(); ++index) {
        present.insert(layout_->itemAt(index)->widget());
    }
    // Qt lays out every shown ancestor of a child that it shows, which for many new children at once would lay this
    // stack and all around it out once for each: they are shown with this hidden, and this is laid out once.
    const bool hidesMeanwhile =
        isVisible() && std::ranges::count_if(children, [&](QWidget* child) { return !present.contains(child); }) > 1;
    // Hiding the stack takes the focus away from a widget inside it. The QPointer turns null if
    // that widget is deleted along with the discarded children.
    const QPointer<QWidget> focused = hidesMeanwhile && isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    if (hidesMeanwhile) {
        hide();
    }
    const std::unordered_set<QWidget*> staying(children.begin(), children.end());
    // Once the layout is empty the index is -1, for which takeAt returns null and ends the loop.
    while (QLayoutItem* item = layout_->takeAt(layout_->count() - 1)) {
        QWidget* child = item->widget();
        delete item;
        if (!staying.contains(child)) {
            discard(child);
        }
    }
    for (QWidget* child : children) {
        add(child);
        // Assistive technology reads the children in the order that they were made, which this puts right.
        child->raise();
    }
    layout_->invalidate();
    if (hidesMeanwhile) {
        show();
        if (focused) {
            focused->setFocus();
        }
    }
}

bool Stack::isEmpty() const {
    return layout_->count() == 0;
}

void Stack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    surface_.paint(painter, rect(), palette());
}

Stack* column(const StackOptions& options, std::initializer_list<QWidget*> children) {
    auto* stack = new Stack(Qt::Vertical, options);
    stack->add(children);
    return stack;
}

Stack* row(const StackOptions& options, std::initializer_list<QWidget*> children) {
    auto* stack = new Stack(Qt::Horizontal, options);
    stack->add(children);
    return stack;
}

QWidget* spacer(int minimumLength) {
    return decorative(new Spacer(minimumLength));
}

QWidget* divider(Color color) {
    Stack* line = row({.surface = {.fill = color}});
    line->setFixedHeight(1);
    return decorative(fillWidth(line));
}

Stack* box(QSize size, const Surface& surface, QWidget* content) {
    // A row centres across by default, and `justify` centres along it as well. Null content is
    // skipped by add.
    Stack* stack = row({.justify = Align::center, .surface = surface}, {content});
    stack->setFixedSize(size);
    // Under the default policy, Qt would report the box as expanding as soon as its content
    // expands.
    stack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return stack;
}

Stack* dot(int diameter, Color color) {
    return decorative(box({diameter, diameter}, {.fill = color, .radius = capsule}));
}

Stack* padded(Padding padding, QWidget* content) {
    return column({.padding = padding}, {content});
}

QWidget* firstThatFits(std::initializer_list<QWidget*> arrangements) {
    return new FirstThatFits(arrangements);
}

QWidget* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(content);
    // Must follow setWidget, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void overlay(QWidget* base, QWidget* child, Qt::Alignment alignment, int inset) {
    child->setParent(base);
    const auto place = [=] {
        const QRect room = base->rect().marginsRemoved({inset, inset, inset, inset});
        // The maximum is applied last, so it wins over both the hint and the minimum.
        const QSize size = child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
        // On a base of 200 by 100 with an inset of 8, a child of 40 by 20 aligned to the top right
        // lands at (152, 8). Left and right are not mirrored for right-to-left languages.
        child->setGeometry(QStyle::alignedRect(Qt::LeftToRight, alignment, size, room));
        child->raise();
    };
    onEvent(base, QEvent::Resize, child, place);
    onEvent(child, QEvent::LayoutRequest, child, place);
    place();
    // Changing a widget's parent hides it, so it has to be shown again.
    child->show();
}

} // namespace Cavuno::Style

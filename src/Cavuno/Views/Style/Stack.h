#pragma once

#include "Cavuno/Views/Style/StackLayout.h"
#include "Cavuno/Views/Style/Surface.h"

#include <QWidget>

#include <initializer_list>

// Rows and columns: what every window is laid out with. Main thread only.
//
//     column({.spacing = 12, .padding = 20, .surface = tile(20)}, {
//         heading(text(title, {.font = Fonts::title2.bold()})),
//         error ? label("exclamationmark.triangle", *error) : nullptr,
//         row({}, {spacer(), button("Cancel", close)->asCancel()}),
//     });
//
// The functions that make views return new widgets, which the stack or window given them owns.
namespace Cavuno::Style {

struct StackOptions {
    int spacing = 8;
    Padding padding = {};
    /// Across the stack. A column's default is `leading`, a row's is `center`.
    std::optional<Align> align = {};
    /// Along the stack, where no child takes the room that is left.
    Align justify = Align::leading;
    Surface surface = {};
};

class Stack : public QWidget {
public:
    Stack(Qt::Orientation axis, const StackOptions& options);

    /// Appends `child`; null is skipped, so that optional children read as conditionals.
    void add(QWidget* child);
    void add(std::initializer_list<QWidget*> children);

    /// Removes every child. Safe from within a child's own action.
    void clear();

    /// Holds `children`, in that order. Those that it held already stay the same widgets, and those that it no longer
    /// holds are discarded.
    void arrange(const std::vector<QWidget*>& children);

    [[nodiscard]] bool isEmpty() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StackLayout* layout_;
    Surface surface_;
};

Stack* column(const StackOptions& options, std::initializer_list<QWidget*> children = {});
Stack* row(const StackOptions& options, std::initializer_list<QWidget*> children = {});

/// Flexible space along the stack that it is added to.
QWidget* spacer(int minimumLength = 0);

/// A one-point line across a column.
QWidget* divider(Color color = Colors::separator);

/// `surface` at a fixed size with `content`, if any, centred on it: icon wells, dots, badges.
Stack* box(QSize size, const Surface& surface, QWidget* content = nullptr);

/// A filled circle, hidden from assistive technology.
Stack* dot(int diameter, Color color);

Stack* padded(Padding padding, QWidget* content);

/// Shows the first of `arrangements` whose natural width fits, or else the last.
QWidget* firstThatFits(std::initializer_list<QWidget*> arrangements);

/// Scrolls `content` vertically; the content is as wide as the view.
QWidget* scrolling(QWidget* content);

/// Lays `child` over `base` at its natural size, `inset` from the edges that `alignment` names.
void overlay(QWidget* base, QWidget* child, Qt::Alignment alignment, int inset = 0);

// The modifiers below return their argument, so that they nest inside a list of children.

/// Takes the width that is offered, up to the widget's maximum width.
template <class Widget>
Widget* fillWidth(Widget* widget) {
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    return widget;
}

template <class Widget>
Widget* fillHeight(Widget* widget) {
    widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    return widget;
}

/// Keeps its natural width, however little room there is.
template <class Widget>
Widget* uncompressed(Widget* widget) {
    widget->setSizePolicy(QSizePolicy::Fixed, widget->sizePolicy().verticalPolicy());
    return widget;
}

/// Takes the width that is offered, whatever it holds. Such widgets in a row come out equally wide.
template <class Widget>
Widget* ignoringNaturalWidth(Widget* widget) {
    widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
    return widget;
}

template <class Widget>
Widget* fixedWidth(int width, Widget* widget) {
    widget->setFixedWidth(width);
    return widget;
}

template <class Widget>
Widget* maximumWidth(int width, Widget* widget) {
    widget->setMaximumWidth(width);
    return widget;
}

/// Draws the widget and everything in it in the dark appearance, whatever the desktop's is.
template <class Widget>
Widget* alwaysDark(Widget* widget) {
    widget->setPalette(paletteFor(Appearance::dark));
    return widget;
}

} // namespace Cavuno::Style

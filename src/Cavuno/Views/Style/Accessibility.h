#pragma once

#include <QAccessible>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How views present themselves to assistive technology. Main thread only.
//
// The modifiers return their argument, so that they nest inside a list of children. A hint is the
// widget's accessible description; a name of its own is its accessible name.
namespace Cavuno::Style {

struct AccessibleAction {
    std::string name;
    std::function<void()> perform;
};

struct AccessibleTraits {
    std::optional<QAccessible::Role> role;
    bool isHidden = false;
    /// The children are not exposed. Without a name of its own, the element reads their texts.
    bool isOneElement = false;
    bool isBusy = false;
    std::function<void()> press;
    std::vector<AccessibleAction> actions;
};

/// The widget's traits, to be set before it is shown. They live as long as the widget.
AccessibleTraits& accessibleTraits(QWidget* widget);

/// Makes Qt's accessibility tree honour the traits. The theme calls it.
void installAccessibility();

/// Left out of the tree, with everything in it.
template <class Widget>
Widget* decorative(Widget* widget) {
    accessibleTraits(widget).isHidden = true;
    return widget;
}

/// Read as one element: by its spoken name, or else by the texts in it.
template <class Widget>
Widget* combined(Widget* widget) {
    accessibleTraits(widget).isOneElement = true;
    return widget;
}

template <class Widget>
Widget* heading(Widget* widget) {
    accessibleTraits(widget).role = QAccessible::Heading;
    return combined(widget);
}

template <class Widget>
Widget* spokenAs(std::string_view name, Widget* widget) {
    widget->setAccessibleName(QString::fromUtf8(name));
    return widget;
}

template <class Widget>
Widget* withHint(std::string_view hint, Widget* widget) {
    widget->setAccessibleDescription(QString::fromUtf8(hint));
    return widget;
}

} // namespace Cavuno::Style

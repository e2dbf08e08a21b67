/*
 * Walks the accessibility tree and the widget tree of a window to find, operate and check what is
 * in it. `spokenNames`, `findElement` and `perform` share one flattened list of visible elements,
 * built afresh on each call, so they agree on order and on what counts as visible. `layoutFaults`
 * goes through the widgets instead and compares their geometry with what they need.
 */
#include "support/Views/Inspection.h"

#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QAbstractScrollArea>
#include <QFocusFrame>

#include <stdexcept>

namespace Testing {
namespace {

using Cavuno::Style::toQString;

// Adds a parent before its children, and skips everything below an invisible element along with
// it. The element passed in first is not added itself.
void collect(QAccessibleInterface& element, std::vector<QAccessibleInterface*>& elements) {
    for (int index = 0; index < element.childCount(); ++index) {
        if (QAccessibleInterface* child = element.child(index); child && !child->state().invisible) {
            elements.push_back(child);
            collect(*child, elements);
        }
    }
}

std::vector<QAccessibleInterface*> elementsUnder(QWidget& root) {
    std::vector<QAccessibleInterface*> elements;
    collect(*QAccessible::queryAccessibleInterface(&root), elements);
    return elements;
}

// With `Pair*`, the name “Pair a device” matches; a lone `*` leaves an empty prefix, which matches
// every element, even an unnamed one.
bool isNamed(const QAccessibleInterface& element, std::string_view name) {
    const std::string own = element.text(QAccessible::Name).toStdString();
    return name.ends_with('*') ? own.starts_with(name.substr(0, name.size() - 1)) : own == name;
}

// Names a container by the first label found inside it, and falls back to the class name when
// there is none.
std::string describe(const QWidget& widget) {
    const auto* own = qobject_cast<const QLabel*>(&widget);
    const QLabel* label = own ? own : widget.findChild<QLabel*>();
    return label ? "“" + label->text().left(40).toStdString() + "”" : widget.metaObject()->className();
}

bool sticksOut(const QWidget& widget) {
    const QWidget& parent = *widget.parentWidget();
    QRect room = parent.rect();
    // The content of a scroll area may be taller than its viewport, but not wider. In a viewport
    // of 300 by 200, content at y -50 with height 500 passes at width 300 and fails at 320. The
    // top is set first, since `setTop` moves only that edge and so changes the height.
    if (qobject_cast<const QAbstractScrollArea*>(parent.parentWidget())) {
        room.setTop(widget.y());
        room.setHeight(widget.height());
    }
    return !widget.size().isEmpty() && !room.contains(widget.geometry());
}

} // namespace

std::vector<std::string> spokenNames(QWidget& root) {
    std::vector<std::string> names;
    for (const QAccessibleInterface* element : elementsUnder(root)) {
        if (const QString name = element->text(QAccessible::Name); !name.isEmpty()) {
            names.push_back(name.toStdString());
        }
    }
    return names;
}

QAccessibleInterface* findElement(QWidget& root, std::string_view name) {
    for (QAccessibleInterface* element : elementsUnder(root)) {
        if (isNamed(*element, name)) {
            return element;
        }
    }
    return nullptr;
}

void perform(QWidget& root, std::string_view name, std::string_view action) {
    for (QAccessibleInterface* element : elementsUnder(root)) {
        QAccessibleActionInterface* actions = isNamed(*element, name) ? element->actionInterface() : nullptr;
        const QStringList offered = actions ? actions->actionNames() : QStringList();
        // An element without actions has an empty list and fails both tests, so the search goes on
        // to a later element of the same name.
        if (action.empty() ? !offered.isEmpty() : offered.contains(toQString(action))) {
            actions->doAction(action.empty() ? offered.first() : toQString(action));
            return;
        }
    }
    throw std::runtime_error("nothing named “" + std::string(name) + "” offers the action");
}

std::vector<std::string> layoutFaults(const QWidget& root) {
    std::vector<std::string> faults;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // A child dialog or popup is a window of its own and is not laid out within this one, and
        // a focus frame is meant to reach beyond the widget it surrounds.
        if (!widget->isVisible() || widget->window() != root.window() || qobject_cast<const QFocusFrame*>(widget)) {
            continue;
        }
        if (sticksOut(*widget)) {
            faults.push_back("the view with " + describe(*widget) + " sticks out of its parent");
        }
        const auto* text = dynamic_cast<const Cavuno::Style::Text*>(widget);
        // Wrapped text needs more height as it gets narrower: if it needs 60 at its present width
        // and has 40, its last lines are lost.
        if (text && text->hasHeightForWidth() && text->height() < text->heightForWidth(text->width())) {
            faults.push_back(describe(*text) + " is cut off");
        }
        const auto* symbol = dynamic_cast<const Cavuno::Style::Symbol*>(widget);
        if (symbol && !Cavuno::Style::hasSymbol(symbol->name())) {
            faults.push_back("the symbol " + symbol->name() + " has no drawing");
        }
    }
    return faults;
}

} // namespace Testing

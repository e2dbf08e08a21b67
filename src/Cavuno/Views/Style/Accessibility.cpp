#include "Cavuno/Views/Style/Accessibility.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QLabel>
#include <QPushButton>

namespace Cavuno::Style {
namespace {

/// Carries a widget's traits as its child.
struct TraitsHolder : QObject {
    using QObject::QObject;
    AccessibleTraits traits;
};

TraitsHolder* holderOf(const QObject& object) {
    for (QObject* child : object.children()) {
        if (auto* holder = dynamic_cast<TraitsHolder*>(child)) {
            return holder;
        }
    }
    return nullptr;
}

const AccessibleTraits& traitsOf(const QWidget& widget) {
    static const AccessibleTraits none;
    const TraitsHolder* holder = holderOf(widget);
    return holder ? holder->traits : none;
}

QWidgetList exposedChildren(const QWidget& widget) {
    QWidgetList children = widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    children.removeIf([](const QWidget* child) {
        const bool isHidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
        return isHidden || child->isWindow() || qobject_cast<const QFocusFrame*>(child) || traitsOf(*child).isHidden;
    });
    return children;
}

QString spokenText(const QWidget& widget) {
    if (!widget.accessibleName().isEmpty()) {
        return widget.accessibleName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    QStringList parts;
    for (const QWidget* child : exposedChildren(widget)) {
        parts.append(spokenText(*child));
    }
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

class Element : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    [[nodiscard]] QAccessible::Role role() const override {
        if (widget()->isWindow()) {
            return traits().role.value_or(QAccessible::Window);
        }
        return traits().role.value_or(traits().isOneElement ? QAccessible::StaticText : QAccessible::Client);
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State current = QAccessibleWidget::state();
        current.busy = traits().isBusy;
        return current;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        const bool readsChildren = kind == QAccessible::Name && traits().isOneElement;
        return readsChildren ? spokenText(*widget()) : QAccessibleWidget::text(kind);
    }

    [[nodiscard]] int childCount() const override { return static_cast<int>(children().size()); }

    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return QAccessible::queryAccessibleInterface(children().value(index));
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

    [[nodiscard]] QStringList actionNames() const override {
        QStringList names;
        if (traits().press) {
            names.append(pressAction());
        }
        for (const AccessibleAction& action : traits().actions) {
            names.append(QString::fromStdString(action.name));
        }
        return names + QAccessibleWidget::actionNames();
    }

    [[nodiscard]] QString localizedActionName(const QString& name) const override { return name; }

    void doAction(const QString& name) override {
        // A copy, since an action may replace the view that it belongs to.
        std::function<void()> perform = name == pressAction() ? traits().press : nullptr;
        for (const AccessibleAction& action : traits().actions) {
            if (name == QString::fromStdString(action.name)) {
                perform = action.perform;
            }
        }
        if (!perform) {
            QAccessibleWidget::doAction(name);
        } else if (widget()->isEnabled()) {
            perform();
        }
    }

private:
    [[nodiscard]] const AccessibleTraits& traits() const { return traitsOf(*widget()); }
    [[nodiscard]] QWidgetList children() const {
        return traits().isOneElement ? QWidgetList() : exposedChildren(*widget());
    }
};

/// Qt's own element would expose the views that make up the button's label.
class ButtonElement : public Element {
public:
    using Element::Element;

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        const QString own = Element::text(kind);
        const bool readsTitle = kind == QAccessible::Name && own.isEmpty();
        return readsTitle ? button()->text().replace(QLatin1String("&&"), QLatin1String("&")) : own;
    }

    [[nodiscard]] QStringList actionNames() const override {
        return QStringList(pressAction()) + Element::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            button()->click();
        } else {
            Element::doAction(name);
        }
    }

private:
    [[nodiscard]] QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

/// Where Qt's own element would not do. Its scroll area reads past the end of its children when it is asked for one
/// that is not there, as a screen reader is whose count dates from before a scroll bar hid, and reports whatever it
/// finds.
bool replacesQtsElement(const QString& className) {
    return className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea");
}

// Qt asks once per class, from the most derived up, so "QWidget" means that no control claimed it.
QAccessibleInterface* makeElement(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // A widget that is being destroyed must not get a new entry in Qt's cache.
    if (qt_qwidget_data(widget)->in_destructor) {
        return nullptr;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        return new ButtonElement(button);
    }
    const bool isOurs =
        className == QLatin1String("QWidget") || replacesQtsElement(className) || traitsOf(*widget).role.has_value();
    return isOurs ? new Element(widget) : nullptr;
}

} // namespace

AccessibleTraits& accessibleTraits(QWidget* widget) {
    TraitsHolder* holder = holderOf(*widget);
    return (holder ? holder : new TraitsHolder(widget))->traits;
}

void installAccessibility() {
    QAccessible::removeFactory(makeElement);
    QAccessible::installFactory(makeElement);
}

} // namespace Cavuno::Style

#include "Cavuno/Views/Style/Binding.h"

#include "Cavuno/Views/Style/Theme.h"

namespace Cavuno::Style {
namespace {

struct Binding : QObject {
    using QObject::QObject;

    Base::Observer observer;
    bool hasEnded = false;
};

class Timeline : public QObject {
public:
    Timeline(QObject* owner, Base::Duration period) : QObject(owner), period_(period) { tick(); }

    Base::Observed<Base::Date> date;

private:
    void tick() {
        date = executor_.date();
        nextTick_ = executor_.postAfter(period_, [this] { tick(); });
    }

    Base::Executor& executor_ = Theme::executor();
    Base::Duration period_;
    Base::Hold nextTick_;
};

class EventWatcher : public QObject {
public:
    EventWatcher(QEvent::Type type, QObject* owner, Action handle)
        : QObject(owner), type_(type), handle_(std::move(handle)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            handle_();
        }
        return false;
    }

private:
    QEvent::Type type_;
    Action handle_;
};

} // namespace

void bind(QObject* owner, Action update) {
    auto* binding = new Binding(owner);
    binding->observer = Base::Observer(Theme::executor(), [binding, update = std::move(update)] {
        if (!binding->hasEnded) {
            update();
        }
    });
}

void setPresent(QWidget* widget, bool isPresent) {
    // Without a parent, showing would open a window; a parent will show it in its turn.
    if (!isPresent || widget->parentWidget()) {
        widget->setVisible(isPresent);
    }
}

void replaceContent(Stack& holder, QWidget* content) {
    const QWidget* focused = holder.window()->focusWidget();
    const QString key = holder.isAncestorOf(focused) ? focused->objectName() : QString();
    holder.clear();
    holder.add(content);
    if (key.isEmpty()) {
        return;
    }
    for (QWidget* control : holder.findChildren<QWidget*>(key)) {
        if (control->isVisible()) {
            control->setFocus();
        }
    }
}

const Base::Observed<Base::Date>& timeline(QObject* owner, Base::Duration period) {
    return (new Timeline(owner, period))->date;
}

void onEvent(QObject* target, QEvent::Type type, QObject* owner, Action handle) {
    target->installEventFilter(new EventWatcher(type, owner, std::move(handle)));
}

void discard(QWidget* widget) {
    for (QObject* descendant : widget->findChildren<QObject*>()) {
        if (auto* binding = dynamic_cast<Binding*>(descendant)) {
            binding->hasEnded = true;
        }
    }
    // Qt would hand the focus to whichever control comes next, where a stray key press could set it off.
    if (QWidget* window = widget->window(); window != widget && widget->isAncestorOf(window->focusWidget())) {
        window->setFocus();
    }
    widget->hide();
    widget->deleteLater();
}

} // namespace Cavuno::Style

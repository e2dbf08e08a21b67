#pragma once

#include "Base/Clock.h"
#include "Base/Observed.h"
#include "Cavuno/Views/Style/Stack.h"

#include <QEvent>
#include <QPointer>

#include <functional>
#include <map>

// Ties views to what they show. Each binding lives as long as the widget that it is given. Main thread only.
//
//     Text* name = text("");
//     bind(name, [name, &model] { name->set(model.name.get()); });
//
//     column({}, {following([&model] { return model.lastError.get(); },
//                           [](const auto& error) { return error ? text(*error) : nullptr; })});
namespace Cavuno::Style {

using Action = std::function<void()>;

/// Runs `update` now, and again whenever something observed that it read has changed.
void bind(QObject* owner, Action update);

/// Calls `react(value)` with what `read()` gives, now and whenever that comes to differ. What `react` reads is not
/// observed.
template <class Read, class React>
void watch(QObject* owner, Read read, React react) {
    using Value = std::remove_cvref_t<decltype(read())>;
    Style::bind(owner, [read, react, last = std::optional<Value>()]() mutable {
        Value value = read();
        if (!last || !(*last == value)) {
            last.emplace(std::move(value));
            Base::Observer::ignoring([&] { react(std::as_const(*last)); });
        }
    });
}

/// Shows or hides a widget that is, or is about to become, part of another.
void setPresent(QWidget* widget, bool isPresent);

/// Makes `content`, which may be null, the only child of `holder`.
void replaceContent(Stack& holder, QWidget* content);

/// When `control` has the keyboard focus and is replaced, the focus passes to the new control with the same `key`.
template <class Widget>
Widget* keepingFocus(std::string_view key, Widget* control) {
    control->setObjectName(QString::fromUtf8(key));
    return control;
}

/// A view that `build(value)` makes anew whenever `read()` gives another value. Where it makes null, the view takes no
/// room. A rebuilt control loses the keyboard focus unless it is `keepingFocus`, so let `read` give no more than the
/// view depends on.
template <class Read, class Build>
Stack* following(Read read, Build build, const StackOptions& options = {}) {
    Stack* holder = column(options);
    watch(holder, read, [holder, build](const auto& value) {
        replaceContent(*holder, build(value));
        setPresent(holder, !holder->isEmpty());
    });
    return holder;
}

/// A column with a view for each of the items that `read()` gives, in that order. An item's view is made by
/// `make(item)` when its `key(item)` comes, and stays the same widget for as long as the key does, so that the keyboard
/// focus and assistive technology keep their place in the list while other items come, go or change. What the view
/// shows should follow from the key, or be bound inside it.
template <class Read, class Key, class Make>
Stack* followingEach(Read read, Key key, Make make, const StackOptions& options = {}) {
    using Item = typename std::remove_cvref_t<decltype(read())>::value_type;
    using KeyValue = std::remove_cvref_t<std::invoke_result_t<Key, const Item&>>;
    Stack* holder = column(options);
    watch(holder, read,
          [holder, key, make, views = std::map<KeyValue, QPointer<QWidget>>()](const auto& items) mutable {
              std::map<KeyValue, QPointer<QWidget>> kept;
              std::vector<QWidget*> arranged;
              for (const Item& item : items) {
                  const auto [place, isFirst] = kept.try_emplace(std::invoke(key, item));
                  if (!isFirst) {
                      continue; // A key that comes twice has one view.
                  }
                  const auto found = views.find(place->first);
                  place->second = found != views.end() && found->second ? found->second : QPointer<QWidget>(make(item));
                  if (place->second) {
                      arranged.push_back(place->second);
                  }
              }
              views = std::move(kept);
              holder->arrange(arranged);
              setPresent(holder, !holder->isEmpty());
          });
    return holder;
}

template <class Widget>
Widget* visibleWhen(std::function<bool()> condition, Widget* widget) {
    Style::bind(widget, [=] { setPresent(widget, condition()); });
    return widget;
}

template <class Widget>
Widget* enabledWhen(std::function<bool()> condition, Widget* widget) {
    Style::bind(widget, [=] { widget->setEnabled(condition()); });
    return widget;
}

/// The date, renewed every `period` while `owner` lives. A binding that reads it reruns at each tick.
[[nodiscard]] const Base::Observed<Base::Date>& timeline(QObject* owner, Base::Duration period);

/// Calls `handle` whenever `target` is about to get an event of that type, while `owner` lives.
void onEvent(QObject* target, QEvent::Type type, QObject* owner, Action handle);

/// Hides `widget` and ends the bindings in it now, and deletes it once the current event has been handled.
void discard(QWidget* widget);

} // namespace Cavuno::Style

#pragma once

#include "Base/Executor.h"

#include <functional>
#include <vector>

namespace Base {

/// Runs a function now, and again whenever something observable that it read has changed. Reruns are posted, so several
/// changes give one rerun and the function never sees a model in the middle of an update. It lives on the thread of
/// what it observes.
class [[nodiscard]] Observer {
public:
    Observer() = default;
    Observer(Executor& executor, std::function<void()> body);

    /// Calls `react(value)` when `read()` comes to give another value; not for the first one.
    /// What `react` reads is not observed.
    template <typename Read, typename React>
    static Observer onChange(Executor& executor, Read read, React react);

    /// Runs `body` without observing what it reads.
    static void ignoring(const std::function<void()>& body);

    Observer(Observer&&) noexcept = default;
    Observer& operator=(Observer&&) noexcept = default;

    struct State;

private:
    std::shared_ptr<State> state_;
};

/// The link between a piece of state and the observers that have read it. `Observed` is the usual way to have one.
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    void didRead() const;
    void didChange();

private:
    mutable std::vector<std::weak_ptr<Observer::State>> readers_;
};

/// A model's field that observers can follow. Setting an equal value tells nobody.
template <typename T>
class Observed {
public:
    Observed() = default;
    Observed(T value) : value_(std::move(value)) {}

    [[nodiscard]] const T& get() const {
        observable_.didRead();
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    /// Answers whether the value changed.
    bool set(T value) {
        if (value == value_) {
            return false;
        }
        std::swap(value_, value); // The former value dies only after the field holds the new one.
        observable_.didChange();
        return true;
    }

    Observed& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    /// Lets `change` edit a copy, and sets that.
    bool update(std::invocable<T&> auto change) {
        T copy = value_;
        change(copy);
        return set(std::move(copy));
    }

private:
    T value_{};
    Observable observable_;
};

template <typename Read, typename React>
Observer Observer::onChange(Executor& executor, Read read, React react) {
    using Value = std::remove_cvref_t<decltype(read())>;
    return Observer(executor, [read, react, last = std::shared_ptr<const Value>()]() mutable {
        const auto value = std::make_shared<const Value>(read());
        const auto former = std::exchange(last, value);
        if (former && *former != *value) {
            ignoring([&] { react(*value); });
        }
    });
}

} // namespace Base

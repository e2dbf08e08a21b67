#pragma once

#include "Base/Task.h"

#include <mutex>
#include <variant>
#include <vector>

namespace Base {

/// One result that arrives later: the bridge from callbacks and other threads to tasks. Copies share the result, every
/// member is thread-safe, and only the first `resolve` or `reject` counts.
template <typename T = std::monostate>
class Future {
public:
    /// Answers whether this call settled the future; if not, `value` is left as it was.
    bool resolve(T&& value) const {
        return settle([&](State& state) { state.value.emplace(std::move(value)); });
    }
    bool resolve(const T& value) const { return resolve(T(value)); }
    bool resolve() const { return resolve(T{}); }

    bool reject(std::exception_ptr failure) const {
        return settle([&](State& state) { state.failure = std::move(failure); });
    }

    [[nodiscard]] bool isSettled() const {
        const std::lock_guard lock(state_->mutex);
        return state_->isSettled();
    }

    /// A copy of the value, for any number of waiters.
    Task<T> value() const { return wait<const T&>(state_); }

    /// The value itself, for a single waiter.
    Task<T> take() const { return wait<T&&>(state_); }

private:
    struct State {
        [[nodiscard]] bool isSettled() const { return value || failure; }

        std::mutex mutex;
        std::optional<T> value;
        std::exception_ptr failure;
        std::vector<Waker> waiters;
    };

    bool settle(auto store) const {
        const std::shared_ptr state = state_; // A woken waiter may destroy this copy of the future.
        const std::lock_guard lock(state->mutex);
        if (state->isSettled()) {
            return false;
        }
        store(*state);
        for (const Waker& wake : std::exchange(state->waiters, {})) {
            wake();
        }
        return true;
    }

    template <typename Access>
    static Task<T> wait(std::shared_ptr<State> state) {
        co_await Suspend([&state](Waker wake) {
            const std::lock_guard lock(state->mutex);
            if (state->isSettled()) {
                wake();
            } else {
                std::erase_if(state->waiters, [](const Waker& waiter) { return waiter.isSpent(); });
                state->waiters.push_back(std::move(wake));
            }
        });
        if (state->failure) {
            std::rethrow_exception(state->failure);
        }
        co_return static_cast<Access>(*state->value);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// Runs `work` on another executor and gives its result or failure. Cancelling the waiter does not stop the work, so it
/// must own what it touches.
template <std::invocable Work, typename Result = std::invoke_result_t<Work&>>
Task<Result> runOn(Executor& executor, Work work) {
    const Future<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> result;
    executor.post([result, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                result.resolve();
            } else {
                result.resolve(work());
            }
        } catch (...) {
            result.reject(std::current_exception());
        }
    });
    co_return static_cast<Result>(co_await result.take());
}

} // namespace Base

#pragma once

#include "Base/Task.h"

#include <deque>
#include <limits>
#include <mutex>

namespace Base {

/// Values that any thread pushes and one task at a time awaits. Copies share the stream.
///
///     while (auto message = co_await incoming.next()) { … }
template <typename T>
class AsyncStream {
public:
    /// Beyond `capacity` waiting values, the oldest is dropped.
    explicit AsyncStream(std::size_t capacity = std::numeric_limits<std::size_t>::max())
        : state_(std::make_shared<State>()) {
        state_->capacity = capacity;
    }

    /// Answers false, dropping the value, once the stream is finished.
    bool push(T value) const {
        const std::shared_ptr state = state_; // The woken reader may destroy this copy of the stream.
        const std::lock_guard lock(state->mutex);
        if (state->isFinished) {
            return false;
        }
        state->values.push_back(std::move(value));
        if (state->values.size() > state->capacity) {
            state->values.pop_front();
        }
        state->wakeReader();
        return true;
    }

    /// Ends the stream after the values already pushed. Only the first call counts.
    void finish(std::exception_ptr failure = nullptr) const {
        const std::shared_ptr state = state_;
        const std::lock_guard lock(state->mutex);
        if (!std::exchange(state->isFinished, true)) {
            state->failure = std::move(failure);
            state->wakeReader();
        }
    }

    /// The next value; at the end nothing, or the failure that the stream was finished with. It always suspends, so a
    /// busy stream cannot starve the rest of its reader's executor.
    Task<std::optional<T>> next() const { return next(state_); }

    /// How many values wait.
    [[nodiscard]] std::size_t size() const {
        const std::lock_guard lock(state_->mutex);
        return state_->values.size();
    }

private:
    struct State {
        void wakeReader() {
            if (const auto wake = std::exchange(reader, std::nullopt)) {
                (*wake)();
            }
        }

        std::mutex mutex;
        std::deque<T> values;
        std::size_t capacity = 0;
        bool isFinished = false;
        std::exception_ptr failure;
        std::optional<Waker> reader;
    };

    static Task<std::optional<T>> next(std::shared_ptr<State> state) {
        co_await Suspend([&state](Waker wake) {
            const std::lock_guard lock(state->mutex);
            state->reader = std::move(wake);
            if (!state->values.empty() || state->isFinished) {
                state->wakeReader();
            }
        });
        const std::lock_guard lock(state->mutex);
        if (!state->values.empty()) {
            std::optional<T> value(std::move(state->values.front()));
            state->values.pop_front();
            co_return value;
        }
        if (state->failure) {
            std::rethrow_exception(state->failure);
        }
        co_return std::nullopt;
    }

    std::shared_ptr<State> state_;
};

} // namespace Base

#pragma once

#include "Base/EventLoop.h"
#include "Base/Task.h"
#include "support/ManualExecutor.h"

#include <stdexcept>
#include <variant>

namespace Testing {

/// A task started by a test, which drives the executor and then looks at the outcome.
template <typename T>
class Started {
public:
    Started(Base::Executor& executor, Base::Task<T> task)
        : handle_(Base::spawn(executor, record(std::move(task), outcome_))) {}

    [[nodiscard]] bool isDone() const { return outcome_->value || outcome_->failure; }
    void cancel() { handle_.cancel(); }

    /// The task's result; throws what it threw.
    T result() {
        if (outcome_->failure) {
            std::rethrow_exception(outcome_->failure);
        }
        if (!outcome_->value) {
            throw std::logic_error("the task has not finished");
        }
        return static_cast<T>(std::move(*outcome_->value));
    }

private:
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr failure;
    };

    static Base::Task<> record(Base::Task<T> task, std::shared_ptr<Outcome> outcome) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome->value.emplace();
            } else {
                outcome->value.emplace(co_await task);
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    }

    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    Base::TaskHandle handle_;
};

/// Runs `task` to its end in real time and gives its result. Throws when it takes longer than `timeout`.
template <typename T>
T await(Base::EventLoop& loop, Base::Task<T> task, Base::Duration timeout = 30s) {
    Started started(loop, std::move(task));
    if (!loop.runUntil([&] { return started.isDone(); }, timeout)) {
        throw std::runtime_error("the task did not finish in time");
    }
    return started.result();
}

/// Runs a task that needs no time to pass, and gives its result.
template <typename T>
T await(ManualExecutor& executor, Base::Task<T> task) {
    Started started(executor, std::move(task));
    executor.runUntilIdle();
    return started.result();
}

/// Polls `condition` on this thread, and answers false if `timeout` passes before it holds.
[[nodiscard]] bool eventually(const std::function<bool()>& condition, Base::Duration timeout = 20s);

} // namespace Testing

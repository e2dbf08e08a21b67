#pragma once

#include "Base/Task.h"

#include <vector>

namespace Base {

/// Owns any number of tasks that need no handle of their own, and cancels them when it is destroyed.
/// Used from one thread.
class TaskScope {
public:
    explicit TaskScope(Executor& executor) : executor_(executor) {}

    /// Takes a `Task<>` or a coroutine lambda that gives one.
    template <typename Work>
    void spawn(Work work) {
        std::erase_if(tasks_, [](const TaskHandle& task) { return !task.isActive(); });
        tasks_.push_back(Base::spawn(executor_, std::move(work)));
    }

    /// Runs a plain function later on the executor, unless the scope has gone by then.
    template <std::invocable Function>
    void post(Function function) {
        spawn([function = std::move(function)]() mutable -> Task<> {
            function();
            co_return;
        });
    }

    void cancelAll() { tasks_.clear(); }

private:
    Executor& executor_;
    std::vector<TaskHandle> tasks_;
};

} // namespace Base

#pragma once

#include "Base/EventLoop.h"
#include "support/ManualExecutor.h"

#include <stdexcept>

namespace Testing {

/// The main executor of a test, and the way to let it run: so that a rig works in manual time and in real time alike.
class Driver {
public:
    using Condition = std::function<bool()>;

    Driver(ManualExecutor& executor) : executor_(executor), manual_(&executor) {}
    Driver(Base::EventLoop& loop) : executor_(loop), loop_(&loop) {}

    [[nodiscard]] Base::Executor& executor() const { return executor_; }

    /// Runs what can run without time passing.
    void settle() const { manual_ ? manual_->runUntilIdle() : loop_->drain(); }

    /// Throws, naming what was awaited, if the condition does not come to hold. Manual time stands still meanwhile.
    void waitFor(std::string_view what, const Condition& condition, Base::Duration timeout = 30s) const {
        settle();
        if (!(manual_ ? condition() : loop_->runUntil(condition, timeout))) {
            throw std::runtime_error("waited in vain for " + std::string(what));
        }
    }

private:
    Base::Executor& executor_;
    ManualExecutor* manual_ = nullptr;
    Base::EventLoop* loop_ = nullptr;
};

} // namespace Testing

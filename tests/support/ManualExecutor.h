#pragma once

#include "Base/Executor.h"

#include <atomic>

namespace Base {
class JobQueue;
}

namespace Testing {

/// An executor whose three clocks move only when the test says so. Other threads may post to it.
class ManualExecutor final : public Base::Executor {
public:
    ManualExecutor();
    /// Runs what is still posted, so that cancelled tasks unwind. Declare it before whatever uses it.
    ~ManualExecutor() override;

    void post(Base::Job job) override;
    Base::Hold postAt(Base::Instant deadline, Base::Job job) override;
    [[nodiscard]] Base::Instant now() const override;
    [[nodiscard]] Base::Uptime uptime() const override;
    [[nodiscard]] Base::Date date() const override;

    /// Runs jobs and due timers until there are none; time stands still.
    void runUntilIdle();

    /// Moves time on, stopping at each timer's deadline to run it and all that follows from it.
    void advance(Base::Duration duration);

private:
    std::shared_ptr<Base::JobQueue> queue_;
    std::atomic<Base::Duration> elapsed_{};
};

} // namespace Testing

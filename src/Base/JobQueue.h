#pragma once

#include "Base/Clock.h"
#include "Base/Function.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace Base {

/// The jobs and timers of an executor. Thread-safe; a hold on a timer may outlive the queue.
class JobQueue : public std::enable_shared_from_this<JobQueue> {
public:
    void add(Job job);
    Hold add(Instant deadline, Job job);

    /// Runs the jobs posted so far and then the timers due at `now`; what they add waits for the next round, so that
    /// neither kind can starve the other. Answers whether anything ran. A job may call this again.
    bool runRound(Instant now);

    [[nodiscard]] bool hasJobs() const;
    [[nodiscard]] std::optional<Instant> nextDeadline() const;

private:
    using TimerKey = std::pair<Instant, std::uint64_t>;

    [[nodiscard]] Job takeJob();
    [[nodiscard]] Job takeTimer(Instant now, std::uint64_t addedBefore);

    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
    std::map<TimerKey, Job> timers_;
    std::uint64_t timerCount_ = 0;
};

} // namespace Base

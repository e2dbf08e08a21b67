/*
 * Keeps posted jobs in order of arrival and timers in order of deadline, and runs both in rounds.
 * The mutex guards the containers only: work is taken out under the lock and run without it, so a
 * job may add others, drop holds or start a nested round.
 */
#include "Base/JobQueue.h"

namespace Base {

void JobQueue::add(Job job) {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

Hold JobQueue::add(Instant deadline, Job job) {
    const std::lock_guard lock(mutex_);
    // The number keeps timers with equal deadlines apart, in the order they were added.
    const TimerKey key{deadline, timerCount_++};
    timers_.emplace(key, std::move(job));
    return Hold([weakQueue = weak_from_this(), key] {
        if (const auto queue = weakQueue.lock()) {
            // The job is destroyed outside the lock: what it owns may hold other timers.
            std::unique_lock lock(queue->mutex_);
            const auto removed = queue->timers_.extract(key);
            lock.unlock();
        }
    });
}

bool JobQueue::runRound(Instant now) {
    std::unique_lock lock(mutex_);
    const std::size_t jobCount = jobs_.size();
    const std::uint64_t timerCount = timerCount_;
    lock.unlock();

    for (std::size_t index = 0; index < jobCount; ++index) {
        // A nested round may already have emptied the queue; takeJob then gives an empty job,
        // which is skipped.
        if (const Job job = takeJob()) {
            job();
        }
    }
    bool ranAny = jobCount > 0;
    while (const Job job = takeTimer(now, timerCount)) {
        job();
        ranAny = true;
    }
    return ranAny;
}

bool JobQueue::hasJobs() const {
    const std::lock_guard lock(mutex_);
    return !jobs_.empty();
}

std::optional<Instant> JobQueue::nextDeadline() const {
    const std::lock_guard lock(mutex_);
    return timers_.empty() ? std::nullopt : std::optional(timers_.begin()->first.first);
}

Job JobQueue::takeJob() {
    const std::lock_guard lock(mutex_);
    if (jobs_.empty()) {
        return {};
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

Job JobQueue::takeTimer(Instant now, std::uint64_t addedBefore) {
    const std::lock_guard lock(mutex_);
    if (timers_.empty()) {
        return {};
    }
    const auto [deadline, number] = timers_.begin()->first;
    // If the round began at a count of 7, numbers 0 to 6 may run and 7 waits.
    if (deadline > now || number >= addedBefore) {
        return {};
    }
    return std::move(timers_.extract(timers_.begin()).mapped());
}

} // namespace Base

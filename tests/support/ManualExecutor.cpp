/*
 * Runs posted jobs against simulated time. One elapsed duration, added to three fixed starting
 * points, gives all three clocks, so they move in step. Posting only fills the queue; jobs run in
 * whichever thread calls runUntilIdle, advance or the destructor.
 */
#include "support/ManualExecutor.h"

#include "Base/JobQueue.h"

#include <algorithm>

namespace Testing {
namespace {

// The clocks start far apart, so that code which mixes them up fails.
constexpr Base::Instant startInstant{5'000s};
constexpr Base::Uptime startUptime{1'000s};
constexpr Base::Date startDate{1'800'000'000s};

} // namespace

ManualExecutor::ManualExecutor() : queue_(std::make_shared<Base::JobQueue>()) {}

ManualExecutor::~ManualExecutor() {
    while (queue_->runRound(Base::Instant::min())) {
    }
}

void ManualExecutor::post(Base::Job job) {
    queue_->add(std::move(job));
}

Base::Hold ManualExecutor::postAt(Base::Instant deadline, Base::Job job) {
    return queue_->add(deadline, std::move(job));
}

Base::Instant ManualExecutor::now() const {
    return startInstant + elapsed_.load();
}

Base::Uptime ManualExecutor::uptime() const {
    return startUptime + elapsed_.load();
}

Base::Date ManualExecutor::date() const {
    return startDate + elapsed_.load();
}

void ManualExecutor::runUntilIdle() {
    while (queue_->runRound(now())) {
    }
}

void ManualExecutor::advance(Base::Duration duration) {
    const Base::Instant end = now() + duration;
    runUntilIdle();
    while (now() < end) {
        // With timers 3 s and 8 s ahead, advancing by 5 s stops at 3 s, then at 5 s. The lower
        // bound keeps an overdue deadline from turning time back.
        elapsed_ = std::clamp(queue_->nextDeadline().value_or(end), now(), end) - startInstant;
        runUntilIdle();
    }
}

} // namespace Testing

/*
 * Runs posted jobs, timers and descriptor callbacks from a single epoll set. That set watches an
 * eventfd that `post` rings, a timerfd set to the earliest deadline, and each descriptor given to
 * `watch`. One pass of `runOnce` waits, calls the watchers that are ready, runs a round of the
 * queue and only then resets the two signals. The mutex keeps the queue and its signals in step
 * across threads, and is not held while a watcher or a job runs. `EventThread` repeats that pass
 * on its own thread until a job posted by `stop` ends it.
 */
#include "Base/EventLoop.h"

#include "Base/Files.h"
#include "Base/JobQueue.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <array>
#include <future>

namespace Base {
namespace {

// Takes ownership at once, so if a later step of the constructor throws, the descriptors already
// made are closed.
FileDescriptor checked(int descriptor) {
    if (descriptor < 0) {
        throwSystemError("Creating an event loop");
    }
    return FileDescriptor(descriptor);
}

void addToPoller(int poller, int descriptor) {
    // The event carries just the descriptor, by which `runOnce` tells the alarm from the rest. The
    // watch is level-triggered: what a callback leaves unread is reported again on the next pass.
    epoll_event event{.events = EPOLLIN, .data = {.fd = descriptor}};
    if (epoll_ctl(poller, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        throwSystemError("Watching a file descriptor");
    }
}

} // namespace

// The alarm uses the same clock as `ContinuousClock`, so a deadline can be handed to it as an
// absolute time and still falls due across sleep.
EventLoop::EventLoop()
    : poller_(checked(epoll_create1(EPOLL_CLOEXEC))),
      doorbell_(checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))),
      alarm_(checked(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK))),
      queue_(std::make_shared<JobQueue>()) {
    addToPoller(poller_.get(), doorbell_.get());
    addToPoller(poller_.get(), alarm_.get());
}

EventLoop::~EventLoop() {
    drain();
    // A poster whose job has just run may still be about to ring the doorbell.
    const std::lock_guard lock(mutex_);
}

void EventLoop::post(Job job) {
    // Adding and ringing form one step under the lock. `runOnce` checks for jobs and clears the
    // doorbell under the same lock, so it cannot swallow the ring of a job that it has not seen.
    const std::lock_guard lock(mutex_);
    queue_->add(std::move(job));
    wake();
}

Hold EventLoop::postAt(Instant deadline, Job job) {
    const std::lock_guard lock(mutex_);
    Hold timer = queue_->add(deadline, std::move(job));
    // Only a new earliest deadline moves the alarm. With one set for second 10, a timer for second
    // 12 leaves it alone, and one for second 8 brings it forward.
    if (queue_->nextDeadline() == deadline) {
        armAlarm();
    }
    return timer;
}

Hold EventLoop::watch(int descriptor, std::function<void()> onReadable) {
    const std::lock_guard lock(mutex_);
    // This comes before the map is touched: epoll refuses a descriptor that it already watches, so
    // a second `watch` on it throws and the first callback stays in place.
    addToPoller(poller_.get(), descriptor);
    watchers_[descriptor] = std::make_shared<std::function<void()>>(std::move(onReadable));
    return Hold([this, descriptor] {
        std::unique_lock lock(mutex_);
        epoll_ctl(poller_.get(), EPOLL_CTL_DEL, descriptor, nullptr);
        const auto removed = watchers_.extract(descriptor);
        // The callback is destroyed after the unlock, because what it captured may call back into
        // this loop as it goes, and the mutex is not recursive.
        lock.unlock();
    });
}

void EventLoop::runOnce(Duration timeout) {
    std::array<epoll_event, 16> events{};
    // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the time had passed. The
    // cap of 24 hours, 86,400,000 ms, fits the `int` that epoll takes, even when the caller passes
    // `Duration::max()`.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::clamp<Duration>(timeout, 0s, 24h));
    const int count = epoll_wait(poller_.get(), events.data(), events.size(), static_cast<int>(milliseconds.count()));

    bool hasAlarmRung = false;
    // An interrupted wait returns -1, which counts as no events; the queue still gets its round.
    for (const epoll_event& event : std::span(events).first(std::max(count, 0))) {
        hasAlarmRung |= event.data.fd == alarm_.get();
        // The doorbell and the alarm have no entry among the watchers, so for them this does
        // nothing.
        notifyWatcher(event.data.fd);
    }
    queue_->runRound(now());

    // Both signals are cleared only now, so that a loop nested in a job still sees the work that remains.
    const std::lock_guard lock(mutex_);
    // While jobs remain the doorbell stays readable, so the next wait returns at once.
    if (!queue_->hasJobs()) {
        eventfd_t rings = 0;
        eventfd_read(doorbell_.get(), &rings);
    }
    if (hasAlarmRung) {
        // Setting the timer again also clears its expiry, so it needs no read. Left alone it would
        // stay readable and every wait would end immediately.
        armAlarm();
    }
}

bool EventLoop::runUntil(const std::function<bool()>& condition, Duration timeout) {
    // Another thread can make the condition true without waking this loop.
    constexpr Duration pollInterval = 5ms;
    const Instant deadline = now() + timeout;
    // The condition is tested before the deadline, so a zero timeout still answers true if it
    // already holds.
    while (!condition()) {
        if (now() >= deadline) {
            return false;
        }
        runOnce(std::min(pollInterval, deadline - now()));
    }
    return true;
}

void EventLoop::drain() {
    // The earliest time there is goes in as the current one, so timers with a later deadline are
    // not due. Jobs posted by these jobs run too, so a job that kept posting itself would keep
    // this from ending.
    while (queue_->runRound(Instant::min())) {
    }
}

void EventLoop::wake() {
    eventfd_write(doorbell_.get(), 1);
}

// Call it with the mutex held, so that an older deadline cannot overwrite a newer one.
void EventLoop::armAlarm() {
    itimerspec setting{}; // All zero disarms.
    if (const std::optional<Instant> deadline = queue_->nextDeadline()) {
        // A time of zero would disarm the alarm instead of ringing it, hence at least 1 ns. A
        // deadline already past rings at once; one 2.5 s after boot is split into 2 s and
        // 500,000,000 ns.
        const Duration sinceBoot = std::max(deadline->time_since_epoch(), 1ns);
        setting.it_value = {.tv_sec = sinceBoot / 1s, .tv_nsec = (sinceBoot % 1s).count()};
    }
    timerfd_settime(alarm_.get(), TFD_TIMER_ABSTIME, &setting, nullptr);
}

void EventLoop::notifyWatcher(int descriptor) {
    std::unique_lock lock(mutex_);
    const auto found = watchers_.find(descriptor);
    // A callback earlier in the same batch may have released this watcher after epoll had reported
    // it.
    if (found == watchers_.end()) {
        return;
    }
    const auto onReadable = found->second; // It may release its own hold.
    // The callback runs unlocked so that it can post, watch or release a hold, each of which takes
    // the mutex.
    lock.unlock();
    (*onReadable)();
}

EventThread::EventThread(const std::string& name) {
    thread_ = std::thread([this, name] {
        // Linux allows 16 bytes with the terminator and rejects a longer name outright.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        while (!isStopping_) {
            runOnce(Duration::max());
        }
        // Catches jobs that were posted behind the one that set the flag.
        drain();
    });
}

EventThread::~EventThread() {
    // This has to happen here: the thread uses `isStopping_`, which is gone by the time the base
    // destructor runs.
    stop();
}

void EventThread::runAndWait(Job job) {
    // Waiting on the thread from itself would never end, and after `stop` no thread is left to run
    // the job, so both cases run it in place.
    if (isCurrent() || !thread_.joinable()) {
        job();
        return;
    }
    // Capturing by reference is enough, since this call does not return before the job has
    // finished.
    std::packaged_task<void()> task([&job] { job(); });
    std::future<void> done = task.get_future();
    post(std::move(task));
    done.get();
}

void EventThread::stop() {
    if (thread_.joinable()) {
        // The flag is set by a job on the thread that reads it, so it needs no lock, and jobs
        // posted earlier run first. A second call finds nothing to join. Don't call this from the
        // thread itself, which cannot join itself.
        post([this] { isStopping_ = true; });
        thread_.join();
    }
}

} // namespace Base

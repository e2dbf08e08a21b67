#pragma once

#include "Base/Executor.h"
#include "Base/FileDescriptor.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Base {

class JobQueue;

/// The executor that runs in real time. It has no thread of its own: the main thread drives one from Qt's loop, an
/// `EventThread` drives another, and a test drives one by hand.
class EventLoop : public Executor {
public:
    EventLoop();
    /// Runs what is still posted, so that cancelled tasks unwind.
    ~EventLoop() override;

    void post(Job job) override;
    Hold postAt(Instant deadline, Job job) override;
    [[nodiscard]] Instant now() const override { return ContinuousClock::now(); }
    [[nodiscard]] Uptime uptime() const override { return UptimeClock::now(); }
    [[nodiscard]] Date date() const override { return WallClock::now(); }

    /// Calls `onReadable` on this loop whenever `descriptor` can be read or has hung up.
    /// Release the hold on this loop (or once it has stopped), and before closing the descriptor.
    Hold watch(int descriptor, std::function<void()> onReadable);

    /// Waits at most `timeout` for something to do, and does it.
    void runOnce(Duration timeout = Duration::zero());

    /// Runs until `condition` holds, and answers false if `timeout` passes first.
    [[nodiscard]] bool runUntil(const std::function<bool()>& condition, Duration timeout = 20s);

    /// Runs posted jobs until none is left.
    void drain();

    /// Readable whenever `runOnce` has something to do: the way to nest this loop in another.
    [[nodiscard]] int descriptor() const { return poller_.get(); }

private:
    void wake();
    void armAlarm();
    void notifyWatcher(int descriptor);

    FileDescriptor poller_;
    FileDescriptor doorbell_;
    FileDescriptor alarm_;
    std::shared_ptr<JobQueue> queue_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<std::function<void()>>> watchers_;
};

/// An event loop on a thread of its own. Make it the last member of its owner, or call `stop` first, so that no job
/// runs against members that are already gone.
class EventThread final : public EventLoop {
public:
    /// `name` shows in debuggers and profilers, cut to 15 bytes.
    explicit EventThread(const std::string& name);
    ~EventThread() override;

    /// Runs `job` on the thread and waits for it, passing on what it throws. On the thread itself it runs inline.
    void runAndWait(Job job);

    /// Runs what is already posted and joins the thread.
    void stop();

    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    bool isStopping_ = false;
    std::thread thread_;
};

} // namespace Base

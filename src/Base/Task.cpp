/*
 * Implements wakers, sleeping and the life of spawned tasks. spawn creates a suspended root frame,
 * gives it a context and posts its first resume. The root awaits the task, swallows Cancelled,
 * logs other standard exceptions and then settles `end`, which finished waits for. The root shares
 * the handle's state, so the context outlives a dropped handle.
 */
#include "Base/Task.h"

#include "Base/Future.h"
#include "Base/Log.h"

namespace Base {

struct Waker::State {
    Executor& executor;
    std::coroutine_handle<> task;
    std::atomic<bool> isSpent = false;
};

Waker::Waker(Executor& executor, std::coroutine_handle<> task) : state_(std::make_shared<State>(executor, task)) {}

void Waker::operator()() const {
    // The exchange lets one call through even when two threads wake at once; a second resume could
    // reach a frame that has moved on or is gone.
    if (!state_->isSpent.exchange(true)) {
        state_->executor.post([task = state_->task] { task.resume(); });
    }
}

bool Waker::isSpent() const {
    return state_->isSpent;
}

Task<> sleepUntil(Instant deadline) {
    Executor& executor = *(co_await CurrentContext{}).executor;
    // Lives in the frame, so the timer's hold lasts as long as the suspension.
    Hold timer;
    co_await Suspend([&](Waker wake) { timer = executor.postAt(deadline, std::move(wake)); });
}

Task<> sleepFor(Duration delay) {
    const Instant now = (co_await CurrentContext{}).executor->now();
    co_await sleepUntil(now + delay);
}

Task<> yield() {
    // Waking only posts the resumption, so the thread goes back to the executor first.
    co_await Suspend([](const Waker& wake) { wake(); });
}

Task<> throwIfCancelled() {
    if ((co_await CurrentContext{}).stopToken.stop_requested()) {
        throw Cancelled{};
    }
}

struct TaskHandle::State {
    std::stop_source stopSource;
    TaskContext context;
    Future<> end;
};

namespace {

constexpr Logger logger{hostSubsystem, "tasks"};

/// The bottom of a spawned task's chain of frames. It frees itself when it ends.
struct Root {
    struct promise_type {
        Root get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Nothing runs until spawn has set the context.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Not suspending here destroys the frame, so its handle is dead once the root has ended.
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        // Reached by an exception that is not a std::exception, which run does not catch.
        void unhandled_exception() noexcept { std::terminate(); }

        const TaskContext* context = nullptr;
    };

    std::coroutine_handle<promise_type> frame;
};

Root run(std::shared_ptr<TaskHandle::State> state, Task<> pending) {
    try {
        Task<> task = std::move(pending); // So that all it owns is gone before its end is announced.
        // A task cancelled before its first resume is destroyed without being started.
        if (!state->stopSource.stop_requested()) {
            co_await task;
        }
    } catch (const Cancelled&) {
    } catch (const std::exception& failure) {
        logger.error("A task failed: {}", failure.what());
    }
    state->end.resolve();
}

// Takes the state by value, so the wait does not depend on the handle; without a state it ends at
// once.
Task<> awaitEnd(std::shared_ptr<TaskHandle::State> state) {
    if (state) {
        co_await state->end.value();
    }
}

} // namespace

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept {
    TaskHandle former;
    // The old state is released by `former` on return, when state_ already holds the new one.
    former.state_ = std::exchange(state_, std::move(other.state_));
    return *this;
}

void TaskHandle::cancel() {
    // Stop callbacks run inside request_stop and may drop this handle; the copy keeps the state
    // alive meanwhile.
    if (const std::shared_ptr state = state_) {
        state->stopSource.request_stop();
    }
}

bool TaskHandle::isActive() const {
    // False as soon as a stop is requested, even if the task is still winding down.
    return state_ && !state_->stopSource.stop_requested() && !state_->end.isSettled();
}

Task<> TaskHandle::finished() const {
    return awaitEnd(state_);
}

TaskHandle spawn(Executor& executor, Task<> task) {
    TaskHandle handle;
    handle.state_ = std::make_shared<TaskHandle::State>();
    handle.state_->context = {&executor, handle.state_->stopSource.get_token()};
    const Root root = run(handle.state_, std::move(task));
    // Must precede the post: another thread may resume the root at once, and even finish and free
    // it.
    root.frame.promise().context = &handle.state_->context;
    executor.post([frame = root.frame] { frame.resume(); });
    return handle;
}

} // namespace Base

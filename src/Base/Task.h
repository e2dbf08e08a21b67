#pragma once

#include "Base/Executor.h"

#include <atomic>
#include <coroutine>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace Base {

/// Thrown out of a cancelled task's next wait. It is no `std::exception`, so that handlers of failures let it pass.
struct Cancelled {};

/// Where a task runs and what can cancel it. An awaited task inherits both from the task that awaits it.
struct TaskContext {
    Executor* executor = nullptr;
    std::stop_token stopToken;
};

template <typename T>
class Task;

namespace Detail {

struct PromiseBase {
    struct ResumeCaller {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept {
            return finished.promise().caller;
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    ResumeCaller final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    const TaskContext* context = nullptr;
    std::coroutine_handle<> caller;
    std::exception_ptr failure;
};

template <typename T>
struct ResultSlot {
    void return_value(T result) { value.emplace(std::move(result)); }
    T take() { return std::move(*value); }
    std::optional<T> value;
};

template <>
struct ResultSlot<void> {
    void return_void() {}
    void take() {}
};

} // namespace Detail

/// A coroutine that starts when it is awaited or spawned, and always resumes on its executor.
///
/// Cancelling never destroys a frame: the task's current or next wait throws `Cancelled`, even if what it waited for
/// has arrived meanwhile, and the task unwinds. So an object that holds its tasks' handles can be destroyed on their
/// executor at any time, provided that no destructor of a local and no `catch (...)` in them touches the object.
///
/// Take parameters by value, unless the caller awaits the task at once.
template <typename T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : Detail::PromiseBase, Detail::ResultSlot<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };

    Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    Task& operator=(Task other) noexcept {
        std::swap(frame_, other.frame_);
        return *this;
    }
    ~Task() {
        if (frame_) {
            frame_.destroy();
        }
    }

    bool await_ready() const noexcept { return false; }

    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> caller) noexcept {
        frame_.promise().context = caller.promise().context;
        frame_.promise().caller = caller;
        return frame_;
    }

    T await_resume() {
        if (frame_.promise().failure) {
            std::rethrow_exception(frame_.promise().failure);
        }
        return frame_.promise().take();
    }

private:
    explicit Task(std::coroutine_handle<promise_type> frame) : frame_(frame) {}

    std::coroutine_handle<promise_type> frame_;
};

/// `co_await CurrentContext{}` gives the running task's executor and stop token, without suspending.
class CurrentContext {
public:
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> task) noexcept {
        context_ = task.promise().context;
        return false;
    }
    const TaskContext& await_resume() const noexcept { return *context_; }

private:
    const TaskContext* context_ = nullptr;
};

/// Resumes one suspended task on its executor. Only the first call of any copy counts; any thread may make it.
class Waker {
public:
    Waker(Executor& executor, std::coroutine_handle<> task);
    void operator()() const;
    [[nodiscard]] bool isSpent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// The one way to wait, on which all others are built: suspends, hands `arm` a `Waker`, and resumes when that is called
/// or the task is cancelled, in which case it throws `Cancelled`. `arm` must not throw.
template <std::invocable<Waker> Arm>
class Suspend {
public:
    explicit Suspend(Arm arm) : arm_(std::move(arm)) {}

    bool await_ready() const noexcept { return false; }

    template <typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> task) noexcept {
        context_ = task.promise().context;
        if (context_->stopToken.stop_requested()) {
            return false;
        }
        const Waker waker(*context_->executor, task);
        onStop_.emplace(context_->stopToken, waker);
        arm_(waker);
        return true;
    }

    void await_resume() const {
        if (context_->stopToken.stop_requested()) {
            throw Cancelled{};
        }
    }

private:
    Arm arm_;
    const TaskContext* context_ = nullptr;
    std::optional<std::stop_callback<Waker>> onStop_;
};

Task<> sleepUntil(Instant deadline);
Task<> sleepFor(Duration delay);
/// Lets the jobs already posted to the executor run first.
Task<> yield();
Task<> throwIfCancelled();

/// Owns a spawned task: destroying or replacing the handle cancels it. `cancel` may be called from any thread, and by
/// the task itself.
class [[nodiscard]] TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(TaskHandle&&) noexcept = default;
    TaskHandle& operator=(TaskHandle&& other) noexcept;
    ~TaskHandle() { cancel(); }

    void cancel();

    /// Lets the task run to its end unowned. For short work that holds everything it touches.
    void detach() { state_.reset(); }

    /// True from spawning until the task is cancelled or has ended.
    [[nodiscard]] bool isActive() const;

    /// Waits until the task has ended, however it did. The result may be awaited after the handle is gone.
    [[nodiscard]] Task<> finished() const;

    struct State;

private:
    friend TaskHandle spawn(Executor& executor, Task<> task);
    std::shared_ptr<State> state_;
};

/// Posts the task's start; it never runs inline, and not at all if it is cancelled first.
/// A failure that escapes it is logged.
TaskHandle spawn(Executor& executor, Task<> task);

/// A coroutine lambda's captures live in the lambda, not in the frame; this keeps them for as long as the task runs.
template <std::invocable Body>
std::invoke_result_t<Body&> keeping(Body body) {
    co_return co_await body();
}

template <std::invocable Body>
TaskHandle spawn(Executor& executor, Body body) {
    return spawn(executor, keeping(std::move(body)));
}

} // namespace Base

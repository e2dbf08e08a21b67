#pragma once

#include "Base/Future.h"

#include <functional>

namespace WimbraKit {

/// The outcome of work that races a deadline. Shared by the waiter and the work's task, on the waiter's executor.
template <typename T>
class PendingValue {
public:
    using LateHandler = std::function<void(T)>;

    /// The value or failure of `work`, or `TimedOut` as soon as the deadline has come. Both the deadline and cancelling
    /// the caller cancel the work; a value that it yields all the same goes to `late`, which may be empty, must not
    /// throw and must own what it uses.
    template <typename TimedOut>
    static Base::Task<T> before(Base::Instant deadline, LateHandler late, Base::Task<T> work) {
        Base::Executor& executor = *(co_await Base::CurrentContext{}).executor;
        const auto pending = std::make_shared<PendingValue>(std::move(late));
        const Base::TaskHandle worker = Base::spawn(executor, fill(pending, std::move(work)));
        const Base::Hold timer = executor.postAt(
            deadline, [answered = pending->answered_] { answered.reject(std::make_exception_ptr(TimedOut{})); });

        co_await pending->answered_.value();
        co_return *std::exchange(pending->value_, std::nullopt);
    }

    explicit PendingValue(LateHandler late) : late_(std::move(late)) {}
    PendingValue(const PendingValue&) = delete;
    PendingValue& operator=(const PendingValue&) = delete;

    /// A value that is still here was never collected, in whichever order the race went.
    ~PendingValue() {
        if (value_ && late_) {
            late_(std::move(*value_));
        }
    }

private:
    static Base::Task<> fill(std::shared_ptr<PendingValue> pending, Base::Task<T> work) {
        try {
            pending->value_.emplace(co_await work);
            pending->answered_.resolve();
        } catch (...) {
            pending->answered_.reject(std::current_exception());
        }
    }

    LateHandler late_;
    Base::Future<> answered_;
    std::optional<T> value_;
};

} // namespace WimbraKit

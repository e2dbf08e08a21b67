#pragma once

#include "WimbraKit/Transport/PendingValue.h"

#include <algorithm>
#include <stdexcept>

/// A dial can hang while a blocked path is tried, so it gets one window and is then replaced by a fresh one.
namespace WimbraKit::RelayGate {

constexpr Base::Duration redialInterval = 8s;

struct DialTimedOut : std::runtime_error {
    DialTimedOut() : std::runtime_error("The connection attempt timed out.") {}
    bool operator==(const DialTimedOut&) const { return true; }
};

/// Starts one dial a window and gives the first value that arrives within its own; `cancel` gets those that come too
/// late. At `until` it throws what the last dial threw, or `DialTimedOut`.
template <typename T>
Base::Task<T> redialing(Base::Instant until, Base::Duration every, std::function<void(T)> cancel,
                        std::function<Base::Task<T>()> dial) {
    const Base::Executor& executor = *(co_await Base::CurrentContext{}).executor;
    std::exception_ptr lastError = std::make_exception_ptr(DialTimedOut{});
    while (executor.now() < until) {
        const Base::Instant windowEnd = std::min(executor.now() + every, until);
        try {
            co_return co_await PendingValue<T>::template before<DialTimedOut>(windowEnd, cancel, Base::keeping(dial));
        } catch (const std::exception&) {
            lastError = std::current_exception();
        }
        co_await Base::sleepUntil(windowEnd);
    }
    std::rethrow_exception(lastError);
}

} // namespace WimbraKit::RelayGate

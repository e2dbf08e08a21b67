#pragma once

#include "Base/Task.h"

#include <functional>
#include <list>
#include <mutex>

namespace Quon {

/// Data that the network thread shares with tasks on any executor. A task is woken only when the condition that it
/// waits for has come true, so a busy connection does not disturb the threads that wait for something else of it.
template <typename Data>
class Monitor {
public:
    auto read(auto look) const {
        const std::lock_guard lock(mutex_);
        return look(data_);
    }

    auto update(auto change) {
        const std::lock_guard lock(mutex_);
        const WakeOnExit wake{*this};
        return change(data_);
    }

    /// Waits until `isReady` holds and then runs `act`, under one lock. The caller keeps the monitor alive.
    template <typename Condition, typename Act>
    Base::Task<std::invoke_result_t<Act&, Data&>> when(Condition isReady, Act act) {
        if ((co_await Base::CurrentContext{}).stopToken.stop_requested()) {
            throw Base::Cancelled{};
        }
        while (true) {
            if (const std::lock_guard lock(mutex_); isReady(data_)) {
                const WakeOnExit wake{*this};
                co_return act(data_);
            }
            co_await changeTo(isReady);
        }
    }

private:
    struct Waiter {
        std::function<bool(const Data&)> isReady;
        Base::Waker wake;
    };

    struct WakeOnExit {
        ~WakeOnExit() { monitor.wakeReadyWaiters(); }
        Monitor& monitor;
    };

    Base::Task<> changeTo(std::function<bool(const Data&)> isReady) {
        typename std::list<Waiter>::iterator entry;
        Base::Hold listing;
        co_await Base::Suspend([&](Base::Waker wake) {
            const std::lock_guard lock(mutex_);
            entry = waiters_.insert(waiters_.end(), {std::move(isReady), std::move(wake)});
            listing = Base::Hold([this, &entry] {
                const std::lock_guard lockToLeave(mutex_);
                waiters_.erase(entry);
            });
            wakeReadyWaiters();
        });
    }

    void wakeReadyWaiters() const {
        for (const Waiter& waiter : waiters_) {
            if (waiter.isReady(data_)) {
                waiter.wake();
            }
        }
    }

    mutable std::mutex mutex_;
    Data data_;
    std::list<Waiter> waiters_;
};

} // namespace Quon

#pragma once

#include "Base/Function.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Base {

/// Callbacks to be told of an event, each for as long as its hold lasts. The holds may outlive the list, and a callback
/// may release any of them or destroy the list's owner. Everything happens on one thread.
template <typename... Args>
class Watchers {
public:
    using Callback = std::function<void(Args...)>;

    Hold add(Callback callback) {
        const std::uint64_t key = nextKey_++;
        callbacks_->emplace(key, std::move(callback));
        return Hold([callbacks = callbacks_, key] { callbacks->erase(key); });
    }

    void notify(Args... args) const {
        const auto callbacks = callbacks_;
        for (auto next = callbacks->begin(); next != callbacks->end();) {
            const auto [key, callback] = *next;
            callback(args...);
            next = callbacks->upper_bound(key);
        }
    }

private:
    std::shared_ptr<std::map<std::uint64_t, Callback>> callbacks_ =
        std::make_shared<std::map<std::uint64_t, Callback>>();
    std::uint64_t nextKey_ = 0;
};

} // namespace Base

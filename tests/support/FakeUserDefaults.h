/*
 * Keeps settings in a map in memory, under a mutex, and lets the test make writing fail or report
 * damage.
 */
#pragma once

#include "Platform/UserDefaults.h"

#include <map>
#include <mutex>

namespace Testing {

class FakeUserDefaults final : public Platform::UserDefaults {
public:
    [[nodiscard]] std::optional<Value> value(std::string_view key) const override {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        return found == values_.end() ? std::nullopt : std::optional(found->second);
    }

    void store(std::string_view key, Value value) override {
        const std::lock_guard lock(mutex_);
        // Checked before the map is touched, so a failed store keeps the old value.
        if (failure) {
            throw std::runtime_error(*failure);
        }
        values_.insert_or_assign(std::string(key), std::move(value));
    }

    void remove(std::string_view key) override {
        const std::lock_guard lock(mutex_);
        // Unlike `store`, a removal that fails does not throw: the value just stays.
        if (!failure) {
            values_.erase(std::string(key));
        }
    }

    [[nodiscard]] std::optional<Damage> damage() const override { return damaged; }

    /// While set, nothing can be stored, and this is why.
    std::optional<std::string> failure;
    std::optional<Damage> damaged;

private:
    mutable std::mutex mutex_;
    // `std::less<>` lets `value` look up a `string_view` without building a string.
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace Testing

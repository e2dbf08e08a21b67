#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"
#include "Base/Files.h"

#include <map>
#include <variant>

namespace Platform {

/// The user's settings: typed values by key, kept across runs. Thread-safe.
class UserDefaults {
public:
    using Counts = std::map<std::string, std::int64_t>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Base::Bytes, Base::Date,
                               std::vector<std::string>, Counts>;

    /// What could not be read of the stored settings when they were loaded.
    struct Damage {
        /// Why, in words for the user.
        std::string reason;
        /// The damaged file as it was; nothing when it could not be copied, and so was left in place untouched.
        std::optional<Base::Path> keptAs;

        bool operator==(const Damage&) const = default;
    };

    virtual ~UserDefaults() = default;

    [[nodiscard]] virtual std::optional<Value> value(std::string_view key) const = 0;
    /// Stores the value at once. Throws why it could not, and then keeps the value stored before, in memory too.
    virtual void store(std::string_view key, Value value) = 0;
    /// A failure keeps the key as it was.
    virtual void remove(std::string_view key) = 0;

    /// For the values that nobody is shown: a failure to store one is logged, and keeps the value stored before.
    void set(std::string_view key, Value value) {
        try {
            store(key, std::move(value));
        } catch (const std::exception&) {
            // The store has logged it.
        }
    }

    /// Nothing when everything stored was read.
    [[nodiscard]] virtual std::optional<Damage> damage() const { return std::nullopt; }

    /// Nothing when the key is absent or holds another type: `get<bool>("sharesClipboard").value_or(true)`.
    template <typename T>
    [[nodiscard]] std::optional<T> get(std::string_view key) const {
        std::optional<Value> stored = value(key);
        T* typed = stored ? std::get_if<T>(&*stored) : nullptr;
        return typed ? std::optional(std::move(*typed)) : std::nullopt;
    }
};

} // namespace Platform

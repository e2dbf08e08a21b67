#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"

#include <map>
#include <variant>

namespace Platform {

/// The user's settings: typed values by key, kept across runs. Thread-safe.
class UserDefaults {
public:
    using Counts = std::map<std::string, std::int64_t>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Base::Bytes, Base::Date,
                               std::vector<std::string>, Counts>;

    virtual ~UserDefaults() = default;

    [[nodiscard]] virtual std::optional<Value> value(std::string_view key) const = 0;
    virtual void set(std::string_view key, Value value) = 0;
    virtual void remove(std::string_view key) = 0;

    /// Nothing when the key is absent or holds another type: `get<bool>("sharesClipboard").value_or(true)`.
    template <typename T>
    [[nodiscard]] std::optional<T> get(std::string_view key) const {
        std::optional<Value> stored = value(key);
        T* typed = stored ? std::get_if<T>(&*stored) : nullptr;
        return typed ? std::optional(std::move(*typed)) : std::nullopt;
    }
};

} // namespace Platform

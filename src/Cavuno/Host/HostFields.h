#pragma once

#include "Base/Observed.h"
#include "Platform/UserDefaults.h"

// The two kinds of observed field that the host model has beside `Base::Observed`. Main thread only.
namespace Cavuno {

/// A switch that is kept in the user defaults. Every assignment is saved and reacted to, even that of an equal value,
/// of which only observers are not told. One that cannot be saved keeps the stored value, and tells why in `failure`.
class HostSetting {
public:
    HostSetting(Platform::UserDefaults& defaults, std::string_view key, bool whenMissing)
        : defaults_(defaults), key_(key), value_(defaults.get<bool>(key).value_or(whenMissing)) {}

    [[nodiscard]] bool get() const { return value_.get(); }
    bool operator*() const { return get(); }

    void set(bool value) {
        try {
            defaults_.store(key_, value);
        } catch (const std::exception& error) {
            failure_ = error.what();
            return;
        }
        failure_ = std::nullopt;
        value_ = value;
        reaction_();
    }
    HostSetting& operator=(bool value) {
        set(value);
        return *this;
    }

    [[nodiscard]] std::string_view key() const { return key_; }
    /// Why the last change could not be saved. Observed.
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_.get(); }

    /// For the model that owns the setting.
    void setReaction(std::function<void()> reaction) { reaction_ = std::move(reaction); }

private:
    Platform::UserDefaults& defaults_;
    std::string_view key_;
    Base::Observed<bool> value_;
    Base::Observed<std::optional<std::string>> failure_;
    std::function<void()> reaction_ = [] {};
};

/// A field that is changed in place and never compared: every change tells its observers.
template <typename T>
class ObservedInPlace {
public:
    [[nodiscard]] const T& get() const {
        observable_.didRead();
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    /// Gives what `edit` gives. One that throws counts as a change too.
    auto change(std::invocable<T&> auto edit) {
        const Base::Hold afterwards([this] {
            observable_.didChange();
            reaction_();
        });
        return edit(value_);
    }
    ObservedInPlace& operator=(T value) {
        change([&value](T& field) { field = std::move(value); });
        return *this;
    }

    /// For the model that owns the field. It must not throw.
    void setReaction(std::function<void()> reaction) { reaction_ = std::move(reaction); }

private:
    T value_;
    Base::Observable observable_;
    std::function<void()> reaction_ = [] {};
};

} // namespace Cavuno

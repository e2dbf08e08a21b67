#pragma once

#include "Platform/Folders.h"
#include "Platform/UserDefaults.h"

#include <map>
#include <mutex>

namespace Platform {

/// User defaults in cavuno/defaults.json. Every change is on disk when the call returns, because some keys are what
/// undoes a session's changes after a crash.
///
/// A damaged file gives up only what cannot be read: the rest is kept, and the file as it was is copied aside before
/// anything is written over it. One that cannot be copied is left as it is, and then nothing is saved.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(const Folders& folders);

    [[nodiscard]] std::optional<Value> value(std::string_view key) const override;
    void store(std::string_view key, Value value) override;
    void remove(std::string_view key) override;
    [[nodiscard]] std::optional<Damage> damage() const override { return damage_; }

private:
    using Values = std::map<std::string, Value, std::less<>>;

    /// Gives why something could not be read.
    [[nodiscard]] std::optional<std::string> load();
    void setAside(std::string reason);
    void save(const Values& values) const;

    const Base::Path file_;
    mutable std::mutex mutex_;
    Values values_;
    std::optional<Damage> damage_;
    bool mayWrite_ = true;
};

} // namespace Platform

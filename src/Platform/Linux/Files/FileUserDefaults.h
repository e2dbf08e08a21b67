#pragma once

#include "Platform/Folders.h"
#include "Platform/UserDefaults.h"

#include <map>
#include <mutex>

namespace Platform {

/// User defaults in cavuno/defaults.json. Every change is on disk when the call returns, because some keys are what
/// undoes a session's changes after a crash. A file that cannot be read is set aside, never overwritten.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(const Folders& folders);

    [[nodiscard]] std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;

private:
    void load();
    void save() const;

    const Base::Path file_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    bool mayWrite_ = true;
};

} // namespace Platform

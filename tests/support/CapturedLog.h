#pragma once

#include "Base/Log.h"

#include <mutex>

namespace Testing {

/// Collects the system log's messages, one a line, for as long as it exists.
class CapturedLog {
public:
    [[nodiscard]] std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    [[nodiscard]] bool contains(std::string_view part) const { return text().find(part) != std::string::npos; }

private:
    mutable std::mutex mutex_;
    std::string text_;
    Base::Hold redirection_ = Base::redirectLog([this](Base::LogLevel, const Base::Logger&, std::string_view message) {
        const std::lock_guard lock(mutex_);
        text_.append(message).append("\n");
    });
};

} // namespace Testing

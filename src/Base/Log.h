#pragma once

#include "Base/Function.h"

#include <fmt/core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Base {

enum class LogLevel { debug, info, notice, warning, error };

/// Wraps a value that identifies a person or a device; the log shows "<private>" in its place.
struct Private {
    template <typename T>
    explicit Private(const T&) {}
};

/// Writes to the system log, which is standard error: one line an event, from any thread. Levels below `notice` appear
/// only when CAVUNO_LOG is "info" or "debug". A file declares its own:
///
///     constexpr Base::Logger logger{Base::hostSubsystem, "capture"};
struct Logger {
    std::string_view subsystem;
    std::string_view category;

    template <typename... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        write(LogLevel::debug, format, fmt::make_format_args(args...));
    }
    template <typename... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        write(LogLevel::info, format, fmt::make_format_args(args...));
    }
    template <typename... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const {
        write(LogLevel::notice, format, fmt::make_format_args(args...));
    }
    template <typename... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) const {
        write(LogLevel::warning, format, fmt::make_format_args(args...));
    }
    template <typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        write(LogLevel::error, format, fmt::make_format_args(args...));
    }

    void write(LogLevel level, fmt::string_view format, fmt::format_args args) const;
};

constexpr std::string_view hostSubsystem = "llc.hollbet.wimbra.host";
constexpr std::string_view clientSubsystem = "llc.hollbet.wimbra.client";

/// Whether messages of `level` go anywhere, for a caller that would otherwise gather figures for nothing.
[[nodiscard]] bool isLogged(LogLevel level);

/// Times the stages that one item of a pipeline, such as a video frame, passes through, for a line of the debug log:
/// the benchmark adds them up beside what it sees from outside. Unless that level is logged, it reads no clock.
class StageClock {
public:
    StageClock();

    [[nodiscard]] bool isRunning() const { return last_.has_value(); }

    /// The milliseconds since the last lap, or since the clock was made; the next stage begins now.
    double lap();

private:
    std::optional<std::chrono::steady_clock::time_point> last_;
};

/// `text` with control characters and line separators written as escapes, so that a peer's words cannot forge a line.
[[nodiscard]] std::string asOneLine(std::string_view text);

using LogSink = std::function<void(LogLevel, const Logger&, std::string_view message)>;

/// Sends messages of every level to `sink` in place of standard error, while the hold lasts. Calls are serialised.
Hold redirectLog(LogSink sink);

} // namespace Base

template <>
struct fmt::formatter<Base::Private> {
    constexpr auto parse(format_parse_context& context) { return context.begin(); }
    format_context::iterator format(Base::Private, format_context& context) const;
};

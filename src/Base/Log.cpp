/*
 * Formats log messages and hands them to a redirection sink or, without one, to standard error.
 * One mutex covers both the choice and the delivery, so lines from different threads do not mix.
 * The sink runs with that mutex held and so must not log or call isLogged itself.
 */
#include "Base/Log.h"

#include "Base/Clock.h"
#include "Base/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Base {
namespace {

constexpr std::array<std::string_view, 5> levelNames{"debug", "info", "notice", "warning", "error"};

std::mutex sinkMutex;
// Owned by the hold that redirectLog returns; null means standard error.
const LogSink* redirection = nullptr;

LogLevel readLowestShown() {
    const char* setting = std::getenv("CAVUNO_LOG");
    const std::string_view name = setting != nullptr ? setting : "";
    if (name == "debug") {
        return LogLevel::debug;
    }
    // An unset variable or any other word, even "error", gives notice.
    return name == "info" ? LogLevel::info : LogLevel::notice;
}

LogLevel lowestShown() {
    // The environment is read once, at first use; later changes to it have no effect.
    static const LogLevel level = readLowestShown();
    return level;
}

} // namespace

bool isLogged(LogLevel level) {
    const std::lock_guard lock(sinkMutex);
    return redirection != nullptr || level >= lowestShown();
}

StageClock::StageClock() {
    if (isLogged(LogLevel::debug)) {
        last_ = std::chrono::steady_clock::now();
    }
}

double StageClock::lap() {
    // Debug messages went nowhere when the clock was made; it stays stopped even if a redirection
    // begins later.
    if (!last_) {
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    // The reading that ends this lap also starts the next, so no time is lost between laps.
    return std::chrono::duration<double, std::milli>(now - *std::exchange(last_, now)).count();
}

void Logger::write(LogLevel level, fmt::string_view format, fmt::format_args args) const {
    const std::lock_guard lock(sinkMutex);
    if (redirection == nullptr && level < lowestShown()) {
        return;
    }
    const std::string message = asOneLine(fmt::vformat(format, args));
    if (redirection != nullptr) {
        (*redirection)(level, *this, message);
        return;
    }
    const std::string line = fmt::format("{} {} [{}:{}] {}\n", iso8601(WallClock::now()),
                                         levelNames[static_cast<std::size_t>(level)], subsystem, category, message);
    std::fputs(line.c_str(), stderr);
}

std::string asOneLine(std::string_view text) {
    constexpr char32_t lineSeparator = 0x2028;
    constexpr char32_t paragraphSeparator = 0x2029;
    std::u32string line;
    for (const char32_t scalar : scalars(text)) {
        if (isControl(scalar) || scalar == lineSeparator || scalar == paragraphSeparator) {
            line += scalars(fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(scalar)));
        } else {
            line += scalar;
        }
    }
    return toUTF8(line);
}

Hold redirectLog(LogSink sink) {
    auto owned = std::make_unique<LogSink>(std::move(sink));
    const std::lock_guard lock(sinkMutex);
    const LogSink* former = std::exchange(redirection, owned.get());
    // Each hold restores the sink it found, so nested redirections must end newest first.
    return Hold([former, owned = std::move(owned)] {
        const std::lock_guard lock(sinkMutex);
        redirection = former;
    });
}

} // namespace Base

fmt::format_context::iterator fmt::formatter<Base::Private>::format(Base::Private, format_context& context) const {
    // Private keeps nothing of the value it was made from, so only the mask can be written.
    constexpr std::string_view mask = "<private>";
    return std::copy(mask.begin(), mask.end(), context.out());
}

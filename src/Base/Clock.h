#pragma once

#include <chrono>
#include <string>

namespace Base {

using Duration = std::chrono::nanoseconds;
using Seconds = std::chrono::duration<double>;

/// Keeps running while the computer sleeps. Deadlines and timers use it.
struct ContinuousClock {
    using duration = Duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept;
};

/// Stands still while the computer sleeps.
using UptimeClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

using Instant = ContinuousClock::time_point;
using Uptime = UptimeClock::time_point;
using Date = WallClock::time_point;

/// To the nearest nanosecond. Saturates at about 140 years either way, and takes NaN as zero.
[[nodiscard]] Duration toDuration(Seconds seconds);

/// Stored dates count seconds from 1 January 2001, UTC.
[[nodiscard]] double secondsSince2001(Date date);
[[nodiscard]] Date dateFromSecondsSince2001(double seconds);

/// `date` in UTC, by a `strftime` pattern.
[[nodiscard]] std::string formatUTC(Date date, const char* pattern);
/// "2026-12-26T17:34:37.120Z".
[[nodiscard]] std::string iso8601(Date date);

} // namespace Base

using namespace std::chrono_literals;

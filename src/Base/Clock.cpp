#include "Base/Clock.h"

#include "Base/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace Base {
namespace {

constexpr Date referenceDate{978'307'200s};

} // namespace

ContinuousClock::time_point ContinuousClock::now() noexcept {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return time_point(std::chrono::seconds(time.tv_sec) + Duration(time.tv_nsec));
}

Duration toDuration(Seconds seconds) {
    // Half the range, so that adding the result to any clock's reading cannot overflow.
    constexpr Duration limit = Duration::max() / 2;
    return std::clamp(Duration(rounded<Duration::rep>(seconds.count() * 1e9)), -limit, limit);
}

double secondsSince2001(Date date) {
    return Seconds(date - referenceDate).count();
}

Date dateFromSecondsSince2001(double seconds) {
    // Whole seconds apart from the fraction: their product with 1e9 would lose the last microsecond digits.
    const double whole = std::trunc(seconds);
    return referenceDate + toDuration(Seconds(whole)) + toDuration(Seconds(seconds - whole));
}

std::string formatUTC(Date date, const char* pattern) {
    const std::time_t time = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm fields{};
    gmtime_r(&time, &fields);
    std::array<char, 128> text{};
    return {text.data(), std::strftime(text.data(), text.size(), pattern, &fields)};
}

std::string iso8601(Date date) {
    const Duration fraction = date - std::chrono::floor<std::chrono::seconds>(date);
    return fmt::format("{}.{:03}Z", formatUTC(date, "%Y-%m-%dT%H:%M:%S"), fraction / 1ms);
}

} // namespace Base

/*
 * Sorts the time between two dates into a unit and a count, which the texts then put into words.
 * Short gaps go by elapsed time, longer ones by calendar days in the given calendar, so the order
 * of the tests matters.
 */
#include "WimbraKit/Presentation/RelativeAge.h"

#include "Base/Strings.h"

#include <ctime>

namespace WimbraKit {
namespace {

using std::chrono::floor;
using std::chrono::seconds;

// Before this, the hours say more than the calendar does: last night is "11h ago", not "yesterday".
constexpr auto calendarMattersFrom = 12h;

// The offset is the one in force at `date` itself, so two dates on either side of a clock change
// each get their own. If the conversion fails, the day is taken in UTC.
seconds localOffset(Base::Date date) {
    const std::time_t time = Base::WallClock::to_time_t(date);
    std::tm local{};
    return seconds(localtime_r(&time, &local) ? local.tm_gmtoff : 0);
}

} // namespace

std::chrono::sys_days Calendar::day(Base::Date date) const {
    // The offset is added before flooring: 23:30 UTC at one hour ahead is 00:30 on the next day.
    // Flooring, unlike truncating, also picks the right day before 1970.
    return floor<std::chrono::days>(floor<seconds>(date) + (offsetFromUTC ? *offsetFromUTC : localOffset(date)));
}

RelativeAge::RelativeAge(Base::Date since, Base::Date now, const Calendar& calendar) {
    // In microseconds, where no two dates are too far apart to subtract.
    const auto interval = floor<std::chrono::microseconds>(now) - floor<std::chrono::microseconds>(since);
    const auto dayDifference = (calendar.day(now) - calendar.day(since)).count();
    // A `since` in the future gives a negative interval and ends here as well.
    if (interval < 1min) {
        unit = Unit::moment;
    } else if (interval < 1h) {
        unit = Unit::minutes;
        // Whole units that have passed: 119 seconds are 1 minute.
        count = interval / 1min;
    } else if (interval < calendarMattersFrom || dayDifference == 0) {
        // From 23:00 to 08:00 is 9 hours despite the midnight between. From 06:00 to 21:00 is 15
        // hours, but on the same day, so it stays in hours too.
        unit = Unit::hours;
        count = interval / 1h;
    } else if (dayDifference < 2) {
        // At least twelve hours and one midnight have passed here. From 00:10 to 23:50 on the next
        // day is over 47 hours and still yesterday.
        unit = Unit::yesterday;
    } else {
        unit = Unit::days;
        // Counts midnights, not spans of 24 hours: 23:00 on Monday to 01:00 on Wednesday is 2
        // days, though just 26 hours.
        count = dayDifference;
    }
}

std::string RelativeAge::text() const {
    switch (unit) {
    case Unit::minutes: return Base::localizedCount("{}m ago", count);
    case Unit::hours: return Base::localizedCount("{}h ago", count);
    case Unit::days: return Base::localizedCount("{}d ago", count);
    case Unit::yesterday: return Base::localized("yesterday");
    case Unit::moment: break;
    }
    return Base::localized("just now");
}

std::string RelativeAge::spoken() const {
    switch (unit) {
    case Unit::minutes: return Base::localizedCount("{} minutes ago", count);
    case Unit::hours: return Base::localizedCount("{} hours ago", count);
    case Unit::days: return Base::localizedCount("{} days ago", count);
    case Unit::yesterday:
    case Unit::moment: break;
    }
    // These two have no abbreviation to spell out, so the written form serves.
    return text();
}

} // namespace WimbraKit

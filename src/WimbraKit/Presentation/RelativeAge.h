#pragma once

#include "Base/Clock.h"

#include <cstdint>
#include <optional>

namespace WimbraKit {

/// Tells which day a date falls on. By default it is the user's own calendar.
struct Calendar {
    /// In place of the user's time zone.
    std::optional<std::chrono::seconds> offsetFromUTC;

    [[nodiscard]] std::chrono::sys_days day(Base::Date date) const;
};

/// How long ago something happened, as people say it.
struct RelativeAge {
    enum class Unit { minutes, hours, days, moment, yesterday };

    /// A date after `now` is a moment ago.
    RelativeAge(Base::Date since, Base::Date now, const Calendar& calendar = {});

    /// "5m ago".
    [[nodiscard]] std::string text() const;
    /// "5 minutes ago".
    [[nodiscard]] std::string spoken() const;

    Unit unit = Unit::moment;
    /// Of minutes, hours or days.
    std::int64_t count = 0;

    bool operator==(const RelativeAge&) const = default;
};

} // namespace WimbraKit

/*
 * Takes a snapshot of the time left at construction, which both texts then split into minutes and
 * seconds. A later time needs a new value.
 */
#include "WimbraKit/Presentation/PairingCountdown.h"

#include "Base/Numbers.h"
#include "Base/Strings.h"
#include "Base/Text.h"

#include <algorithm>

namespace WimbraKit {

PairingCountdown::PairingCountdown(Base::Date expiresAt, Base::Date now, Base::Seconds lifetime) {
    // Raising the expiry to at least `now` makes a code that has run out give zero.
    const Base::Seconds remaining = std::max(expiresAt, now) - now;
    // With 0.2 seconds left this is 1, so the code does not read as expired early.
    seconds = Base::truncated<int>(std::ceil(remaining.count()));
    // A lifetime of zero would divide by zero; a remainder longer than the lifetime is capped at
    // 1.
    fraction = lifetime > 0s ? std::min(remaining / lifetime, 1.0) : 0;
}

std::string PairingCountdown::text() const {
    return Base::localized("Expires in {}:{:02}", seconds / 60, seconds % 60);
}

std::string PairingCountdown::spoken() const {
    std::vector<std::string> parts;
    if (seconds >= 60) {
        parts.push_back(Base::localizedCount("{} minutes", seconds / 60));
    }
    // 120 gives just the minutes, 45 just the seconds; 0 still needs a part, so it gives the
    // seconds.
    if (seconds % 60 != 0 || parts.empty()) {
        parts.push_back(Base::localizedCount("{} seconds", seconds % 60));
    }
    return Base::localized("Expires in {}", Base::joinedAsList(parts));
}

} // namespace WimbraKit

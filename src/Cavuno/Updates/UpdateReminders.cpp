/*
 * Decides whether an update or a what's-new note may be shown now, and keeps the stored values
 * behind that decision. At start LaunchState reads Prefs, tidies the keys that the running version
 * has made stale and reads them again. Later a caller passes decide a Context with the current
 * Prefs, and decide only reads. The store functions and markWhatsNewSeen write what the next read
 * of Prefs will find.
 */
#include "Cavuno/Updates/UpdateReminders.h"

#include "Base/Text.h"
#include "Cavuno/Updates/TextLines.h"
#include "Platform/UserDefaults.h"

#include <algorithm>
#include <charconv>

namespace Cavuno::UpdateReminders {
namespace {

constexpr std::string_view skippedVersionKey = "cavuno.updateReminders.skippedVersion";
constexpr std::string_view remindAfterKey = "cavuno.updateReminders.remindAfter";
constexpr std::string_view lastSeenWhatsNewKey = "cavuno.updateReminders.lastSeenWhatsNewVersion";
constexpr std::string_view firstLaunchAtKey = "cavuno.updateReminders.firstLaunchAt";
constexpr std::string_view pendingNotesVersionKey = "cavuno.updateReminders.pendingNotesVersion";
constexpr std::string_view pendingNotesKey = "cavuno.updateReminders.pendingNotes";

constexpr auto quietAfterDismissal = 24h;
constexpr auto quietAfterPanel = 1h;

std::optional<std::string> storedText(const Platform::UserDefaults& defaults, std::string_view key) {
    std::optional<std::string> text = defaults.get<std::string>(key);
    return text == "" ? std::nullopt : text;
}

void removePendingNotes(Platform::UserDefaults& defaults) {
    defaults.remove(pendingNotesVersionKey);
    defaults.remove(pendingNotesKey);
}

// The whole piece must be a number that fits 64 bits: "12" gives 12, while "3b" and an overflowing
// piece give 0.
std::int64_t numberOrZero(std::string_view piece) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    return error == std::errc() && end == piece.data() + piece.size() ? number : 0;
}

std::vector<std::int64_t> components(std::string_view text) {
    constexpr std::string_view suffixMarks = "-+ ";
    const std::string trimmed = trimmedHorizontally(text);
    std::string_view version = trimmed;
    if (version.starts_with('v')) {
        version.remove_prefix(1);
    }
    // Leading marks go first, since the cut at the first mark would otherwise leave nothing.
    // "v-1.2+7" becomes "-1.2+7", then "1.2+7", then "1.2".
    version.remove_prefix(std::min(version.find_first_not_of(suffixMarks), version.size()));
    version = version.substr(0, version.find_first_of(suffixMarks));

    std::vector<std::int64_t> numbers;
    for (const std::string_view piece : Base::split(version, '.')) {
        numbers.push_back(numberOrZero(piece));
    }
    return numbers;
}

} // namespace

Prefs::Prefs(const Platform::UserDefaults& defaults)
    : skippedVersion(storedText(defaults, skippedVersionKey)),
      remindAfter(defaults.get<Base::Date>(remindAfterKey)),
      lastSeenWhatsNew(storedText(defaults, lastSeenWhatsNewKey)),
      firstLaunchAt(defaults.get<Base::Date>(firstLaunchAtKey)),
      pendingNotesVersion(storedText(defaults, pendingNotesVersionKey)),
      pendingNotes(storedText(defaults, pendingNotesKey)) {}

// The texts must match exactly, so notes kept for "2.0" do not count for "2.0.0".
bool Prefs::hasUnseenNotes(std::string_view version) const {
    return lastSeenWhatsNew != version && pendingNotesVersion == version && pendingNotes;
}

LaunchState::LaunchState(const std::string& currentVersion, bool ranEarlier, Base::Date now,
                         Platform::UserDefaults& defaults) {
    const Prefs found(defaults);
    // The running version counts as overtaken too: at 2.1, a stored 2.0 or 2.1 is, and 2.2 is not.
    const auto isOvertaken = [&](const std::optional<std::string>& version) {
        return version && compareVersions(*version, currentVersion) <= 0;
    };

    isFirstLaunch = !ranEarlier && !found.firstLaunchAt;
    if (!found.firstLaunchAt) {
        defaults.set(firstLaunchAtKey, now);
    }

    const bool isFreshInstallation = isFirstLaunch && !found.lastSeenWhatsNew;
    whatsNewPending = !isFreshInstallation && found.hasUnseenNotes(currentVersion);
    // With nothing to show, the running version counts as seen. While a note is pending this is
    // left to markWhatsNewSeen, or the note would be lost.
    if (!whatsNewPending && found.lastSeenWhatsNew != currentVersion) {
        defaults.set(lastSeenWhatsNewKey, currentVersion);
    }
    // Pending notes are for the running version and so would count as overtaken; the first test
    // keeps them until they are shown.
    if (!whatsNewPending && isOvertaken(found.pendingNotesVersion)) {
        removePendingNotes(defaults);
    }
    if (isOvertaken(found.skippedVersion)) {
        defaults.remove(skippedVersionKey);
    }
    prefs = Prefs(defaults);
}

// The first rule that applies wins, so the order of the tests matters.
Decision decide(const Subject& subject, const Context& context) {
    const Update* update = std::get_if<Update>(&subject);
    const auto isWithin = [&](Base::Duration span, std::optional<Base::Date> since) {
        return since && context.now - *since < span;
    };

    if (context.isFirstLaunch) {
        return HoldReason::firstLaunch;
    }
    if (context.onboardingActive) {
        return HoldReason::onboardingOpen;
    }
    // This stands ahead of the critical test, so closing even a critical update quiets it for a
    // day. Closed at 10:00, it is free again at 10:00 the next day.
    if (update && isWithin(quietAfterDismissal, context.dismissedAt)) {
        return HoldReason::dismissedRecently;
    }
    // A critical update passes over the one-hour gap, the skip and the reminder date below.
    if (update && update->critical) {
        return Show{.canSkip = false};
    }
    if (isWithin(quietAfterPanel, context.lastShownAt)) {
        return HoldReason::shownRecently;
    }
    if (!update) {
        return Show{.canSkip = false};
    }
    const Prefs& prefs = context.prefs;
    if (prefs.skippedVersion && compareVersions(update->version, *prefs.skippedVersion) == 0) {
        return HoldReason::skippedVersion;
    }
    if (prefs.remindAfter && context.now < *prefs.remindAfter) {
        return HoldReason::remindLater;
    }
    return Show{.canSkip = true};
}

int compareVersions(std::string_view a, std::string_view b) {
    std::vector<std::int64_t> left = components(a);
    std::vector<std::int64_t> right = components(b);
    // Zeros fill the shorter list. "1.10" and "1.9.2" become 1, 10, 0 and 1, 9, 2; the second
    // number decides, and the result is 1.
    const std::size_t length = std::max(left.size(), right.size());
    left.resize(length);
    right.resize(length);
    return (left > right) - (left < right);
}

void storeSkippedVersion(const std::string& version, Platform::UserDefaults& defaults) {
    defaults.set(skippedVersionKey, version);
}

void storeRemindAfter(Base::Date date, Platform::UserDefaults& defaults) {
    defaults.set(remindAfterKey, date);
}

void storePendingNotes(const std::string& version, const std::optional<std::string>& html,
                       Platform::UserDefaults& defaults) {
    // One set of notes is kept at a time. A find without text removes the set before it.
    if (const std::optional<std::string> notes = plainNotes(html)) {
        defaults.set(pendingNotesVersionKey, version);
        defaults.set(pendingNotesKey, *notes);
    } else {
        removePendingNotes(defaults);
    }
}

void markWhatsNewSeen(const std::string& version, Platform::UserDefaults& defaults) {
    defaults.set(lastSeenWhatsNewKey, version);
    // Notes kept for a different version, such as a newer find, stay.
    if (Prefs(defaults).pendingNotesVersion == version) {
        removePendingNotes(defaults);
    }
}

} // namespace Cavuno::UpdateReminders

#pragma once

#include "Base/Clock.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform {
class UserDefaults;
}

// When a found update, or the what's-new note after one, may be put in front of the user. The rules keep no state but
// the user defaults, are told the time, and never fail.
namespace Cavuno::UpdateReminders {

/// What lasts across launches. Each rule writes the single keys that it changes.
struct Prefs {
    Prefs() = default;
    explicit Prefs(const Platform::UserDefaults& defaults);

    std::optional<std::string> skippedVersion;
    /// Ordinary updates are held until then.
    std::optional<Base::Date> remindAfter;
    std::optional<std::string> lastSeenWhatsNew;
    std::optional<Base::Date> firstLaunchAt;
    /// The plain notes of a found update, kept until that version runs.
    std::optional<std::string> pendingNotesVersion;
    std::optional<std::string> pendingNotes;

    /// Whether notes are kept for `version` and have not been shown.
    [[nodiscard]] bool hasUnseenNotes(std::string_view version) const;

    bool operator==(const Prefs&) const = default;
};

/// Worked out once, at start. Doing so also clears the notes and the skip that the running version has overtaken.
struct LaunchState {
    LaunchState(const std::string& currentVersion, bool ranEarlier, Base::Date now, Platform::UserDefaults& defaults);

    Prefs prefs;
    bool isFirstLaunch = false;
    bool whatsNewPending = false;

    bool operator==(const LaunchState&) const = default;
};

struct Found {
    std::string version;
    std::optional<std::string> build;
    bool critical = false;

    bool operator==(const Found&) const = default;
};

/// The user closed the panel of an update.
struct Dismissal {
    Found update;
    Base::Date at;

    [[nodiscard]] bool covers(const Found& other) const {
        return update.version == other.version && update.build == other.build;
    }

    bool operator==(const Dismissal&) const = default;
};

struct Context {
    Base::Date now;
    Prefs prefs = {};
    bool isFirstLaunch = false;
    bool onboardingActive = false;
    /// Of any panel, in this process.
    std::optional<Base::Date> lastShownAt = {};
    /// Of the very update that is being decided on.
    std::optional<Base::Date> dismissedAt = {};
};

struct Update {
    std::string version;
    bool critical = false;
};
struct WhatsNew {
    std::string version;
};
using Subject = std::variant<Update, WhatsNew>;

struct Show {
    bool canSkip = false;

    bool operator==(const Show&) const = default;
};
enum class HoldReason { firstLaunch, onboardingOpen, dismissedRecently, shownRecently, skippedVersion, remindLater };
using Decision = std::variant<Show, HoldReason>;

[[nodiscard]] Decision decide(const Subject& subject, const Context& context);

/// -1 when `a` is older than `b`, 0 for the same version, 1 when it is newer. "v1.2", "1.2.0" and "1.2-beta" are the
/// same, and a component that is no number counts as 0.
[[nodiscard]] int compareVersions(std::string_view a, std::string_view b);

/// Release notes in HTML as plain lines, with "• " before list items. Nothing when no text remains.
[[nodiscard]] std::optional<std::string> plainNotes(const std::optional<std::string>& html);
/// The first line of plain notes, without its bullet.
[[nodiscard]] std::optional<std::string> summaryLine(const std::optional<std::string>& notes);
/// The bullet lines without their bullets; all lines when there are none.
[[nodiscard]] std::vector<std::string> whatsNewItems(std::string_view notes);

void storeSkippedVersion(const std::string& version, Platform::UserDefaults& defaults);
void storeRemindAfter(Base::Date date, Platform::UserDefaults& defaults);
void storePendingNotes(const std::string& version, const std::optional<std::string>& html,
                       Platform::UserDefaults& defaults);
void markWhatsNewSeen(const std::string& version, Platform::UserDefaults& defaults);

} // namespace Cavuno::UpdateReminders

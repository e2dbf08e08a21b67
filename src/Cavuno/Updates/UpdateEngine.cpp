/*
 * Runs update sessions as coroutines, one at a time, and sets the timer for the next. A session
 * starts from the timer or from `checkForUpdates`, fetches the feed, offers what it finds, waits
 * for the answer and may install and relaunch. However it ends, `finishSession` dismisses the
 * interface and schedules another check. The time of the last check and the skipped version are
 * kept in the user defaults, so the schedule carries over between launches.
 */
#include "Cavuno/Updates/UpdateEngine.h"

#include "Base/Future.h"
#include "Base/Log.h"
#include "Base/Strings.h"
#include "Cavuno/Updates/UpdateInstallation.h"
#include "Cavuno/Updates/UpdateReminders.h"

#include <algorithm>

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "updates"};

constexpr std::string_view ranEarlierKey = "cavuno.updates.ranEarlier";
constexpr std::string_view lastCheckKey = "cavuno.updates.lastCheckAt";
constexpr std::string_view skippedVersionKey = "cavuno.updates.skippedVersion";

constexpr Base::Duration checkInterval = 24h;
// Lets the windows of the launch open first, since they may hold the panel back.
constexpr auto launchDelay = 5s;
// Between any two sessions, and so also before a failed check is tried again.
constexpr auto restAfterSession = 1h;

} // namespace

bool UpdateEngine::ranEarlier(const Platform::UserDefaults& defaults) {
    return defaults.get<bool>(ranEarlierKey).value_or(false);
}

UpdateEngine::UpdateEngine(const UpdateServices& services, UpdateUI& ui,
                           std::function<void(const UpdateItem&)> didFindUpdate)
    : services_(services),
      ui_(ui),
      didFindUpdate_(std::move(didFindUpdate)),
      feedURL_(services.configuration.text(feedURLKey).value_or("")),
      feed_(services.configuration.text(publicKeyKey).value_or("")) {
    if (!Platform::isWebURL(feedURL_)) {
        throw std::runtime_error("the feed's address is not an http or https URL");
    }
    // Reached only once both key and address have been accepted. From here on `ranEarlier` is
    // true, so whoever wants to know about earlier launches has to ask before making an engine.
    services_.defaults.set(ranEarlierKey, true);
    scheduleCheck(launchDelay);
}

void UpdateEngine::checkForUpdates() {
    if (session_.isActive() && isUserInitiated_) {
        ui_.showInFocus();
        return;
    }
    // Ending the scheduled session also sets a timer for the next check, which `startSession` lets
    // go of again.
    if (session_.isActive()) {
        finishSession();
    }
    startSession(true);
    ui_.showUserInitiatedCheck([this] { finishSession(); });
}

void UpdateEngine::startSession(bool userInitiated) {
    // Letting go of the pending check keeps the schedule from starting a second session while this
    // one runs.
    nextCheck_.release();
    isUserInitiated_ = userInitiated;
    session_ = Base::spawn(services_.executor, runSession());
}

// Used both for a session that has run its course and for one cut short, by the user's cancelling
// or by a check of their own.
void UpdateEngine::finishSession() {
    session_.cancel();
    ui_.dismissUpdateInstallation();
    scheduleCheck(restAfterSession);
}

void UpdateEngine::scheduleCheck(Base::Duration minimumDelay) {
    const Base::Date now = services_.executor.date();
    const std::optional<Base::Date> last = services_.defaults.get<Base::Date>(lastCheckKey);
    // A check that lies ahead comes from a clock that was wrong, and must not put off the next.
    const Base::Date due = last && *last <= now ? *last + checkInterval : now;
    // The later of the two times counts. At launch, a last check 2 hours ago gives a delay of 22
    // hours, and one 30 hours ago gives 5 seconds. After a session, a check due in 30 minutes
    // still waits the full hour.
    const Base::Duration delay = due > now + minimumDelay ? due - now : minimumDelay;
    nextCheck_ = services_.executor.postAfter(delay, [this] { startSession(false); });
}

Base::Task<> UpdateEngine::runSession() {
    const std::optional<UpdateUI::Page> outcome = co_await checkAndOffer();
    if (const auto* failed = outcome ? std::get_if<UpdateUI::Failed>(&*outcome) : nullptr) {
        logger.error("{}: {}", failed->title, failed->reason);
    }
    // The page is set after this, because finishing dismisses the interface. Only a check by the
    // user shows its outcome; a scheduled one that fails is just logged.
    finishSession();
    if (isUserInitiated_) {
        ui_.page = outcome;
    }
}

Base::Task<std::optional<UpdateUI::Page>> UpdateEngine::checkAndOffer() {
    // Changed before each later step, so that the handler at the end names the step that failed. A
    // failure before the answer leaves the last check's time as it was, and the next try comes
    // after the rest between sessions if a check is due by then.
    std::string failureTitle = Base::localized("Couldn’t check for updates");
    try {
        const Base::Date checkedAt = services_.executor.date();
        const std::optional<UpdateItem> item = co_await fetchUpdate();
        // A skipped version counts as no update for the schedule, but is still offered when the
        // user asks.
        if (!item || (!isUserInitiated_ && isSkipped(*item))) {
            services_.defaults.set(lastCheckKey, checkedAt);
            co_return UpdateUI::UpToDate{};
        }

        const UpdateChoice choice = co_await offer(*item);
        // Only now, so that an update which was never answered is found again at the next launch.
        services_.defaults.set(lastCheckKey, checkedAt);
        if (choice == UpdateChoice::skip) {
            // Only one version is remembered, so skipping another replaces it.
            services_.defaults.set(skippedVersionKey, item->version);
        } else if (choice == UpdateChoice::install) {
            failureTitle = Base::localized("The update wasn’t installed");
            co_await install(*item);
            failureTitle = Base::localized("Quit and reopen Cavuno to finish the update");
            services_.relaunch();
        }
        co_return std::nullopt;
    } catch (const std::exception& failure) {
        co_return UpdateUI::Failed{failureTitle, failure.what()};
    }
}

Base::Task<std::optional<UpdateItem>> UpdateEngine::fetchUpdate() {
    try {
        const Base::Bytes feed = co_await services_.http.get({.url = feedURL_, .maxLength = UpdateFeed::maxLength});
        co_return feed_.newestUpdate(feed, services_.application);
    } catch (const Platform::HTTPClient::TooLong&) {
        throw std::runtime_error(Base::localized("The update feed is too large"));
    }
}

// Not a coroutine itself: the calls below are made at once, and only the task it returns waits.
// The callback has its own copy of the future and resolves it when the user answers.
Base::Task<UpdateChoice> UpdateEngine::offer(const UpdateItem& item) {
    didFindUpdate_(item);
    const Base::Future<UpdateChoice> answer;
    ui_.showUpdateFound({item, UpdateInstallation::canReplace(services_.application.executable)}, isUserInitiated_,
                        [answer](UpdateChoice choice) { answer.resolve(choice); });
    return answer.value();
}

Base::Task<> UpdateEngine::install(const UpdateItem& item) {
    ui_.progress = 0;
    ui_.page.set(UpdateUI::Downloading{item.version});
    const auto showProgress = [&](std::size_t received) {
        // The lower bound of 1 avoids a division by zero for a release of size 0. With a size of
        // 4,000,000, the first 1,000,000 bytes give 0.25.
        ui_.progress = static_cast<double>(received) / static_cast<double>(std::max<std::size_t>(item.size, 1));
    };
    Base::Bytes content;
    try {
        // The signed size is also the limit of the download, so a server cannot send more than the
        // publisher announced.
        content = co_await services_.http.get({.url = item.url, .maxLength = item.size, .onProgress = showProgress});
    } catch (const Platform::HTTPClient::TooLong&) {
        throw std::runtime_error(Base::localized("The download is larger than the signed release"));
    }

    ui_.page.set(UpdateUI::Installing{});
    // The work owns its item, content and path, since it runs on another thread and must not
    // depend on this coroutine's variables.
    co_await Base::runOn(services_.background,
                         [item, content = std::move(content), executable = services_.application.executable] {
                             UpdateInstallation::install(item, content, executable);
                         });
    logger.notice("installed version {} (build {})", item.version, item.build);
}

// The build is not compared, so after skipping 2.1 a newer build of 2.1 stays hidden too, while
// 2.2 is offered. A critical update cannot be skipped.
bool UpdateEngine::isSkipped(const UpdateItem& item) const {
    const std::optional<std::string> skipped = services_.defaults.get<std::string>(skippedVersionKey);
    return !item.critical && skipped && UpdateReminders::compareVersions(item.version, *skipped) == 0;
}

} // namespace Cavuno

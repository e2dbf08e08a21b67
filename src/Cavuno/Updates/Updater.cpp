/*
 * Carries a found update from the engine to the floating panel and the user's answer back.
 * willPresentUpdate keeps the item in pendingItem_, and evaluate asks the reminder rules whether
 * it may be shown. A held item is tried again by recheck, which runs on timers and after
 * onboarding closes. The end of a session clears pendingItem_, while dismissed_ and lastShownAt_
 * last as long as the updater.
 */
#include "Cavuno/Updates/Updater.h"

#include "Base/Log.h"

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "updates"};

constexpr auto whatsNewDelay = 3s;
constexpr auto recheckInterval = 1h;
// The closing window is still visible when we hear of it, and the next step may be about to open.
constexpr auto delayAfterOnboarding = 500ms;
constexpr auto reminderDelay = 24h;

} // namespace

// launch_ is worked out before the engine starts, because the engine's callback can replace the
// notes kept for the running version. currentVersion_ refers into the application object, which
// outlives the updater.
Updater::Updater(const UpdateServices& services, UpdatePanel& panel, std::function<bool()> onboardingWindowVisible)
    : services_(services),
      panel_(panel),
      onboardingWindowVisible_(std::move(onboardingWindowVisible)),
      currentVersion_(services.application.version),
      launch_(currentVersion_, UpdateEngine::ranEarlier(services.defaults), services.executor.date(),
              services.defaults),
      tasks_(services.executor) {
    if (!services_.configuration.text(UpdateEngine::publicKeyKey).value_or("").empty()) {
        startEngine();
    }
    if (launch_.whatsNewPending) {
        recheckAfter(whatsNewDelay);
    }
    if (updater_ || launch_.whatsNewPending) {
        recheckHourly();
    }
}

Updater::~Updater() {
    panel_.hide(false); // Its actions lead here.
}

void Updater::installUpdate() {
    panel_.hide(true);
    if (updater_) {
        updater_->checkForUpdates();
    }
}

void Updater::windowWillClose(std::string_view identifier) {
    if (isOnboardingWindow(identifier)) {
        recheckAfter(delayAfterOnboarding);
    }
}

// If the engine's constructor throws, updater_ stays empty and the program runs on without update
// checks.
void Updater::startEngine() {
    try {
        updater_.emplace(services_, updateUI_, [this](const UpdateItem& item) {
            UpdateReminders::storePendingNotes(item.version, item.description, services_.defaults);
        });
    } catch (const std::exception& failure) {
        logger.error("The updater failed to start: {}", failure.what());
    }
}

// Each turn posts the next one. This brings back an item that a rule held, once that rule has run
// out.
void Updater::recheckHourly() {
    recheckTimer_ = services_.executor.postAfter(recheckInterval, [this] {
        recheckHourly();
        recheck();
    });
}

// The deadline is fixed at the call, so a late start of the task does not lengthen the delay.
void Updater::recheckAfter(Base::Duration delay) {
    tasks_.spawn([this, deadline = services_.executor.now() + delay]() -> Base::Task<> {
        co_await Base::sleepUntil(deadline);
        recheck();
    });
}

void Updater::recheck() {
    evaluate(pendingItem_);
}

bool Updater::evaluate(const std::optional<UpdateItem>& item) {
    if (isShowingUpdate()) {
        return false;
    }
    // Preferences are read afresh because the panel's buttons and the engine's callback change
    // them between calls. isFirstLaunch stays as it was at start, so no panel appears during the
    // whole first run.
    const UpdateReminders::Context context{
        .now = services_.executor.date(),
        .prefs = UpdateReminders::Prefs(services_.defaults),
        .isFirstLaunch = launch_.isFirstLaunch,
        .onboardingActive = onboardingWindowVisible_(),
        .lastShownAt = lastShownAt_,
    };
    // A waiting update goes before the what's-new note, even when the rules then hold the update.
    const bool isShown = item ? evaluateUpdate(*item, context) : evaluateWhatsNew(context);
    if (isShown) {
        lastShownAt_ = context.now;
    }
    return isShown;
}

bool Updater::evaluateUpdate(const UpdateItem& item, UpdateReminders::Context context) {
    const UpdateReminders::Found found{item.version, item.build, item.critical};
    // Another build of the same version is not covered and does not inherit the quiet day.
    if (dismissed_ && dismissed_->covers(found)) {
        context.dismissedAt = dismissed_->at;
    }
    const auto decision = UpdateReminders::decide(UpdateReminders::Update{found.version, found.critical}, context);
    const auto* show = std::get_if<UpdateReminders::Show>(&decision);
    if (!show) {
        return false;
    }

    const std::optional<std::string> link = item.notesLink();
    const UpdatePanelNotice::Update notice{
        .version = found.version,
        .currentVersion = currentVersion_,
        .critical = found.critical,
        .canSkip = show->canSkip,
        .notes = UpdateReminders::plainNotes(item.description),
        .releaseNotesURL = link,
    };
    // The actions copy what they need, as they can run after the item is gone.
    const UpdatePanelActions actions{
        .install = [this] { installUpdate(); },
        .remindTomorrow = [this, found] { remindTomorrow(found.critical); },
        .skip = [this, found] { skipVersion(found.critical, found.version); },
        .openReleaseNotes = [this, link] { openReleaseNotes(link); },
        .close = [this, found] { closePanel(found); },
    };
    panel_.show({notice}, actions);
    return true;
}

// whatsNewPending stays true for the whole run, so it is the check for unseen notes that prevents
// a second showing.
bool Updater::evaluateWhatsNew(const UpdateReminders::Context& context) {
    if (!launch_.whatsNewPending || !context.prefs.hasUnseenNotes(currentVersion_)) {
        return false;
    }
    const auto decision = UpdateReminders::decide(UpdateReminders::WhatsNew{currentVersion_}, context);
    if (!std::holds_alternative<UpdateReminders::Show>(decision)) {
        return false;
    }
    // This removes the stored notes, but context.prefs was read earlier and still holds the text
    // used below.
    UpdateReminders::markWhatsNewSeen(currentVersion_, services_.defaults);
    const UpdatePanelNotice::WhatsNew notice{currentVersion_,
                                             UpdateReminders::whatsNewItems(*context.prefs.pendingNotes)};
    panel_.show({notice}, {.close = [this] { gotIt(); }});
    return true;
}

// The timer runs one second past the stored date, since decide holds an ordinary update while the
// time is before it.
void Updater::remindTomorrow(bool critical) {
    UpdateReminders::storeRemindAfter(services_.executor.date() + reminderDelay, services_.defaults);
    // Dismissing ends the session. The engine's daily check has found the update again by the time this fires.
    remindTimer_ = services_.executor.postAfter(reminderDelay + 1s, [this] { recheck(); });
    panel_.hide(true);
    answer(PanelAction::remindTomorrow, critical);
}

void Updater::skipVersion(bool critical, const std::string& version) {
    panel_.hide(true);
    // The answer stands first so that it is given in every case. The skip is stored here only when
    // no reply was waiting to carry it, and never for a critical update.
    if (!answer(PanelAction::skip, critical) && !critical) {
        UpdateReminders::storeSkippedVersion(version, services_.defaults);
    }
}

void Updater::openReleaseNotes(const std::optional<std::string>& url) {
    if (url) {
        services_.shell.openURL(*url);
    }
}

// dismissed_ outlives the session that the answer ends. Closed at 10:00 and found again at 18:00,
// the same version and build stay hidden.
void Updater::closePanel(const UpdateReminders::Found& found) {
    dismissed_ = {found, services_.executor.date()};
    panel_.hide(true);
    answer(PanelAction::close, found.critical);
}

void Updater::gotIt() {
    panel_.hide(true);
}

// Skipping a critical update is sent as a dismissal, just like closing and reminding.
bool Updater::answer(PanelAction action, bool critical) {
    const bool skips = action == PanelAction::skip && !critical;
    return updateUI_.slot.answer(skips ? UpdateChoice::skip : UpdateChoice::dismiss);
}

bool Updater::isShowingUpdate() const {
    const std::optional<UpdatePanelNotice> notice = panel_.notice();
    return notice && notice->isUpdate();
}

void Updater::hideUpdateNotice() {
    // A what's-new note stays open when an update session ends.
    if (isShowingUpdate()) {
        panel_.hide(true);
    }
}

void Updater::willPresentUpdate(bool windowShowsIt, const UpdateItem& item) {
    if (windowShowsIt) {
        hideUpdateNotice();
    } else {
        // Kept before the rules are asked, so that a later recheck can offer the item if they hold
        // it now.
        pendingItem_ = item;
        evaluate(item);
    }
}

void Updater::updateSessionWillFinish() {
    pendingItem_.reset();
    hideUpdateNotice();
}

} // namespace Cavuno

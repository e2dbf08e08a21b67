#pragma once

#include "Base/TaskScope.h"
#include "Cavuno/Updates/ReplyKeepingUpdateUI.h"
#include "Cavuno/Updates/UpdateEngine.h"
#include "Cavuno/Updates/UpdatePanel.h"
#include "Cavuno/Updates/UpdateReminders.h"

namespace Cavuno {

/// The application's one owner of software updates. It shows what scheduled checks find in the floating panel, when
/// the reminder rules allow, answers the engine from the panel's buttons, and shows the what's-new note after an
/// update. Main thread only.
class Updater final : private UpdateUI::Delegate {
public:
    /// `panel` outlives the updater.
    Updater(const UpdateServices& services, UpdatePanel& panel, std::function<bool()> onboardingWindowVisible);
    ~Updater() override;

    /// False without a usable feed and key in the configuration.
    [[nodiscard]] bool canCheckForUpdates() const { return updater_.has_value(); }

    /// What the update window shows.
    [[nodiscard]] UpdateUI& updateUI() { return updateUI_; }

    /// "Install" and "Check for Updates…": the update window takes over from the panel.
    void installUpdate();

    /// To be told of every window of the application.
    void windowWillClose(std::string_view identifier);

private:
    enum class PanelAction { remindTomorrow, skip, close };

    void startEngine();
    void recheckHourly();
    void recheckAfter(Base::Duration delay);
    void recheck();

    /// Shows `item`, or without one the what's-new note, if the rules allow it now. Answers whether it did.
    bool evaluate(const std::optional<UpdateItem>& item);
    bool evaluateUpdate(const UpdateItem& item, UpdateReminders::Context context);
    bool evaluateWhatsNew(const UpdateReminders::Context& context);

    void remindTomorrow(bool critical);
    void skipVersion(bool critical, const std::string& version);
    void openReleaseNotes(const std::optional<std::string>& url);
    void closePanel(const UpdateReminders::Found& found);
    void gotIt();
    /// False when no reply was kept.
    bool answer(PanelAction action, bool critical);

    [[nodiscard]] bool isShowingUpdate() const;
    void hideUpdateNotice();

    void willPresentUpdate(bool windowShowsIt, const UpdateItem& item) override;
    void updateSessionWillFinish() override;

    UpdateServices services_;
    UpdatePanel& panel_;
    std::function<bool()> onboardingWindowVisible_;
    const std::string& currentVersion_;
    UpdateReminders::LaunchState launch_;

    ReplyKeepingUpdateUI updateUI_{*this};
    std::optional<UpdateEngine> updater_;
    /// Found by a scheduled check, and not yet answered.
    std::optional<UpdateItem> pendingItem_;

    // The one-hour and one-day rules start afresh with each launch.
    std::optional<Base::Date> lastShownAt_;
    std::optional<UpdateReminders::Dismissal> dismissed_;

    Base::Hold recheckTimer_;
    Base::Hold remindTimer_;
    Base::TaskScope tasks_;
};

} // namespace Cavuno

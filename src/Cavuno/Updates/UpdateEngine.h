#pragma once

#include "Cavuno/Updates/UpdateFeed.h"
#include "Cavuno/Updates/UpdateServices.h"
#include "Cavuno/Updates/UpdateUI.h"

namespace Cavuno {

/// Checks the feed once a day and when asked, and takes a found update through reply, download, installation and
/// relaunch. Owned by the `Updater`; main thread only.
///
/// There is one session at a time, and it lasts until its update has been answered. No scheduled check starts
/// meanwhile, so an answer always applies to the version that was shown.
class UpdateEngine {
public:
    /// Keys of the application configuration.
    static constexpr std::string_view feedURLKey = "UpdateFeedURL";
    static constexpr std::string_view publicKeyKey = "UpdatePublicKey";

    /// Whether an engine has ever started with these defaults.
    [[nodiscard]] static bool ranEarlier(const Platform::UserDefaults& defaults);

    /// Starts the schedule. Throws when the configured address or key is unusable. `didFindUpdate` hears of each
    /// update before `ui` does.
    UpdateEngine(const UpdateServices& services, UpdateUI& ui, std::function<void(const UpdateItem&)> didFindUpdate);

    /// The user's own check, which also offers a skipped version. It takes the place of a scheduled session; one that
    /// the user started is brought forward instead.
    void checkForUpdates();

private:
    void startSession(bool userInitiated);
    void finishSession();
    void scheduleCheck(Base::Duration minimumDelay);

    Base::Task<> runSession();
    /// Gives the page that tells the outcome, if one does.
    Base::Task<std::optional<UpdateUI::Page>> checkAndOffer();
    Base::Task<std::optional<UpdateItem>> fetchUpdate();
    Base::Task<UpdateChoice> offer(const UpdateItem& item);
    Base::Task<> install(const UpdateItem& item);
    [[nodiscard]] bool isSkipped(const UpdateItem& item) const;

    UpdateServices services_;
    UpdateUI& ui_;
    std::function<void(const UpdateItem&)> didFindUpdate_;
    std::string feedURL_;
    UpdateFeed feed_;

    bool isUserInitiated_ = false;
    Base::Hold nextCheck_;
    Base::TaskHandle session_;
};

} // namespace Cavuno

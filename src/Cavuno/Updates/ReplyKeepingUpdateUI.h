#pragma once

#include "Cavuno/Updates/ScheduledReplySlot.h"
#include "Cavuno/Updates/UpdateUI.h"

namespace Cavuno {

/// The update interface, with a scheduled update's reply kept for the panel. Owned by the `Updater`; main thread only.
class ReplyKeepingUpdateUI final : public UpdateUI {
public:
    using UpdateUI::UpdateUI;

    void showUpdateFound(const Found& found, bool userInitiated, Reply reply) override {
        UpdateUI::showUpdateFound(found, userInitiated, slot.wrap(userInitiated, std::move(reply)));
    }

    void dismissUpdateInstallation() override {
        slot.clear();
        UpdateUI::dismissUpdateInstallation();
    }

    ScheduledReplySlot<UpdateChoice> slot;
};

} // namespace Cavuno

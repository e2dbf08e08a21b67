#include "Cavuno/Updates/UpdateUI.h"

namespace Cavuno {

void UpdateUI::choose(UpdateChoice choice) {
    if (const Reply reply = std::exchange(reply_, {})) {
        reply(choice);
    }
}

void UpdateUI::close() {
    if (*page == Page(Installing{})) {
        return;
    }
    if (reply_) {
        choose(UpdateChoice::dismiss);
        return;
    }
    if (const auto cancel = std::exchange(cancel_, {})) {
        cancel();
    }
    page.set(std::nullopt);
}

void UpdateUI::showUserInitiatedCheck(std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    page.set(Checking{});
    showInFocus();
}

void UpdateUI::showUpdateFound(const Found& found, bool userInitiated, Reply reply) {
    delegate_.willPresentUpdate(userInitiated, found.item);
    if (userInitiated) {
        reply_ = std::move(reply);
        page.set(found);
    }
}

void UpdateUI::dismissUpdateInstallation() {
    delegate_.updateSessionWillFinish();
    reply_ = {};
    // A scheduled session never had the window, where the result of an earlier check may still be on show.
    if (std::exchange(cancel_, {})) {
        page.set(std::nullopt);
    }
}

} // namespace Cavuno

/*
 * Opens a window for the computer of each new current session, and keeps at most one for each host
 * ID. Entries are `QPointer`s, which turn null when Qt deletes a closed window, so an entry can
 * outlive its window.
 */
#include "Cavuno/Views/Session/SessionWindows.h"

#include "Cavuno/Views/Session/SessionWindow.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "Cavuno/Views/Style/Theme.h"

namespace Cavuno {

SessionWindows::SessionWindows(Viewer& viewer) : viewer_(viewer) {
    opener_ = Base::Observer::onChange(
        Style::Theme::executor(), [&viewer] { return viewer.currentSession(); },
        [this](const std::shared_ptr<ClientSession>& session) {
            if (session) {
                open(session->pin().hostID);
            }
        });
}

SessionWindows::~SessionWindows() {
    for (const auto& [hostID, window] : windows_) {
        delete window;
    }
}

void SessionWindows::open(const Base::UUID& hostID) {
    if (!viewer_.session(hostID)) {
        return;
    }
    // For a computer with no entry yet, `windows_[hostID]` inserts a null pointer, which `delete`
    // ignores.
    if (!window(hostID)) {
        // One that has just closed may still be waiting for its deletion.
        delete windows_[hostID];
        windows_[hostID] = new SessionWindow(viewer_, hostID);
        windows_[hostID]->setAttribute(Qt::WA_DeleteOnClose);
    }
    windows_[hostID]->present();
}

SessionWindow* SessionWindows::window(const Base::UUID& hostID) const {
    const auto found = windows_.find(hostID);
    // A closed window is hidden before it is deleted, so a hidden one counts as closed.
    return found != windows_.end() && found->second && found->second->isVisible() ? found->second.data() : nullptr;
}

} // namespace Cavuno

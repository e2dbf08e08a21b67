#pragma once

#include "Base/UUID.h"
#include "Cavuno/Views/Style/Window.h"

#include <memory>

namespace Cavuno {

class ClientSession;
class Viewer;
class ViewerWindowTracker;

/// One computer's picture, with the state of the connection above it. Closing the window ends that computer's session,
/// and the window closes when the computer has none. Main thread only.
class SessionWindow : public Style::Window {
public:
    SessionWindow(Viewer& viewer, const Base::UUID& hostID);

private:
    void adopt(const std::shared_ptr<ClientSession>& session);

    Viewer& viewer_;
    Base::UUID hostID_;
    ViewerWindowTracker* tracker_;
    Style::Stack* content_;
};

} // namespace Cavuno

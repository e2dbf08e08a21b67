#pragma once

#include "Cavuno/Views/Computers/HostsView.h"
#include "Cavuno/Views/Session/SessionWindow.h"
#include "Cavuno/Views/Session/SessionWindows.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "support/App/ViewerRig.h"
#include "support/Views/ViewStage.h"

namespace Testing {

/// A name that would change if anything read it as markup, a mnemonic or a placeholder.
constexpr std::string_view trickyName = "<b>x</b> & %1 {}";

/// The viewer's windows over the real model on fakes. Store the paired hosts in `system`, then call `open`.
class ConnectTabRig {
public:
    /// The keychain is called on `keyring`, or on `executor` itself.
    ConnectTabRig(ManualExecutor& executor, ViewStage& stage, Base::Executor* keyring = nullptr);

    /// Shows the computer list in `window`.
    void open(QSize size = {720, 560});

    [[nodiscard]] Cavuno::ClientModel& model() { return viewer.model(); }

    /// Puts these services, and no others, on the network.
    void advertise(std::vector<Platform::DiscoveredService> services);

    /// Throws unless it is open.
    [[nodiscard]] Cavuno::SessionWindow& sessionWindow(const ScriptedHost& host);

    /// Leads the session with `host` from its dial to its first picture, and gives its window the keyboard focus.
    Cavuno::SessionWindow& stream(ScriptedHost& host, std::uint8_t shade = 200);

    ViewStage& stage;
    ViewerRig system;
    Base::UUID deviceID = Base::UUID::random();
    bool isNodeBound = true;
    Cavuno::Viewer viewer;
    Cavuno::SessionWindows sessionWindows{viewer};
    Cavuno::OpenedLink openedLink;
    Cavuno::Style::Window window;
};

} // namespace Testing

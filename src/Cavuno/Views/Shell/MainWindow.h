#pragma once

#include "Cavuno/Views/Computers/HostsView.h"
#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// The application's one full-size window: a tab about this computer, and one with the computers to connect to.
/// Main thread only.
class MainWindow final : public Style::Window {
public:
    MainWindow(const ShellContext& context, Viewer& viewer, SessionWindows& sessionWindows);
    ~MainWindow() override;

    /// A pairing link goes to the add-computer sheet; any other is ignored.
    void openLink(const std::string& url);

private:
    QWidget* toolbar(Viewer& viewer);

    const ShellContext& context_;
    OpenedLink openedLink_;
    QWidget* page_ = nullptr;
};

} // namespace Cavuno

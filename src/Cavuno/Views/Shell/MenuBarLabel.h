#pragma once

#include "Base/Clock.h"
#include "Cavuno/Views/Shell/ShellContext.h"

#include <QPointer>
#include <QSystemTrayIcon>

namespace Cavuno {

class HostPanel;

/// The icon in the tray, with the panel that hangs from it. Because it outlives every window, it is also what opens the
/// windows that the host model asks for. Main thread only.
class MenuBarLabel final : public QObject {
public:
    /// Without a tray the panel is an ordinary window, and opens at once.
    explicit MenuBarLabel(const ShellContext& context);
    ~MenuBarLabel() override;

    /// Gives the user a window to start from: the main one, or the panel where no tray offers it.
    void comeForward();

private:
    void openRequestedWindows();
    void checkPermissionsAtLaunch();
    void togglePanel();
    void showPanel(std::optional<QRect> anchor);

    const ShellContext& context_;
    QSystemTrayIcon icon_;
    QPointer<HostPanel> panel_;
    Base::Instant panelClosedAt_;
};

} // namespace Cavuno

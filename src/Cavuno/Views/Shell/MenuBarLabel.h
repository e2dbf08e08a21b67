#pragma once

#include "Base/Clock.h"
#include "Cavuno/Views/Shell/ShellContext.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

namespace Cavuno {

class HostPanel;
class SharingIndicator;

/// The icon in the tray, with the panel that hangs from it. Because it outlives every window, it is also what opens the
/// windows that the host model asks for. Main thread only.
///
/// Without a tray the panel is an ordinary window, which opens at start and whenever Cavuno is started again, and
/// while a device controls this computer a `SharingIndicator` stands in for the icon.
class MenuBarLabel final : public QObject {
public:
    explicit MenuBarLabel(const ShellContext& context);
    ~MenuBarLabel() override;

    /// Gives the user a window to start from: the main one, or the panel where no tray offers it.
    void comeForward();

private:
    void openRequestedWindows();
    [[nodiscard]] bool isControlled() const;
    void standInWhileControlled();
    void placeStandIn();
    void checkPermissionsAtLaunch();
    void togglePanel();
    void showPanel(std::optional<QRect> anchor);

    const ShellContext& context_;
    QSystemTrayIcon icon_;
    QPointer<HostPanel> panel_;
    Base::Instant panelClosedAt_;
    std::unique_ptr<SharingIndicator> standIn_;
    Base::Hold nextTrayCheck_;
};

} // namespace Cavuno

#pragma once

#include "Cavuno/Updates/Updater.h"
#include "Cavuno/Views/Updates/UpdatePanelPresenter.h"
#include "Cavuno/Views/Updates/UpdateWindow.h"

namespace Cavuno {

/// The `Updater` together with its panel and its window. It also tells the updater about the application's other
/// windows, which it knows by their object names. Main thread only.
class UpdateScenes final : public QObject {
public:
    UpdateScenes(const UpdateServices& services, Platform::FloatingWindows& desktop);

    /// The action of "Check for Updates…"; empty when updates are not set up.
    [[nodiscard]] std::function<void()> checkForUpdates();

    bool eventFilter(QObject* target, QEvent* event) override;

private:
    UpdatePanelPresenter panel_;
    Updater updater_;
    UpdateWindow window_;
};

/// Whether a pairing or permissions window is on screen.
[[nodiscard]] bool onboardingWindowVisible();

} // namespace Cavuno

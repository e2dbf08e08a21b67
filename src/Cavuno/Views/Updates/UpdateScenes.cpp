/*
 * Ties the updater to its panel and window and tells it which windows are closing. The members are
 * built in the order of their declaration, and that order matters: the updater takes the panel,
 * and the window takes the updater's UI. An event filter on the application then passes on
 * widgets' close events.
 */
#include "Cavuno/Views/Updates/UpdateScenes.h"

#include <QApplication>

#include <algorithm>

namespace Cavuno {

UpdateScenes::UpdateScenes(const UpdateServices& services, Platform::FloatingWindows& desktop)
    : panel_(desktop),
      updater_(services, panel_, onboardingWindowVisible),
      window_(updater_.updateUI(), services.application.version, services.shell) {
    qApp->installEventFilter(this);
}

std::function<void()> UpdateScenes::checkForUpdates() {
    if (!updater_.canCheckForUpdates()) {
        return {};
    }
    return [this] { updater_.installUpdate(); };
}

bool UpdateScenes::eventFilter(QObject* target, QEvent* event) {
    if (event->type() == QEvent::Close && target->isWidgetType()) {
        updater_.windowWillClose(target->objectName().toStdString());
    }
    // The filter only listens: true would keep the event from its target.
    return false;
}

bool onboardingWindowVisible() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && isOnboardingWindow(window->objectName().toStdString());
    });
}

} // namespace Cavuno

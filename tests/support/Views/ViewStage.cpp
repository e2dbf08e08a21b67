#include "support/Views/ViewStage.h"

#include "Cavuno/Views/Style/Theme.h"
#include "Cavuno/Views/Style/Window.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <qtestkeyboard.h>

#include <stdexcept>

namespace Testing {
namespace {

/// Qt supports one application object in a process's life, so it is never destroyed.
void startApplication() {
    static char name[] = "cavuno";
    static char* arguments[] = {name, nullptr};
    static int count = 1;
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_NO_GLIB", "1");
        qputenv("QT_LOGGING_RULES", "default.warning=false");
        new QApplication(count, arguments);
        QApplication::setQuitOnLastWindowClosed(false);
    }
}

QWindow& keyWindow() {
    QWindow* window = QApplication::focusWindow();
    if (!window) {
        throw std::runtime_error("no window has the keyboard focus");
    }
    return *window;
}

} // namespace

ViewStage::ViewStage(ManualExecutor& executor, double textScale) : executor_(executor) {
    startApplication();
    QFont desktopFont(QStringLiteral("sans-serif"));
    desktopFont.setPointSizeF(11 * textScale);
    QApplication::setFont(desktopFont);
    desktop.current = {.prefersDark = false};
    theme_ = std::make_unique<Cavuno::Style::Theme>(executor, desktop, coveredWindows);
}

ViewStage::~ViewStage() {
    QApplication::closeAllWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ViewStage::settle() {
    // A job can post an event and an event a job; a few rounds cover the longest such chain.
    for (int round = 0; round < 6; ++round) {
        executor_.runUntilIdle();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What a window manager does when a sheet closes.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !modal->isActiveWindow()) {
        modal->activateWindow();
        QApplication::processEvents();
    }
}

void ViewStage::show(QWidget& window) {
    window.show();
    window.activateWindow();
    settle();
}

void ViewStage::press(QKeyCombination keys) {
    QTest::keyClick(&keyWindow(), keys.key(), keys.keyboardModifiers());
    settle();
}

void ViewStage::type(const QString& text) {
    for (const QChar character : text) {
        QTest::keyClick(&keyWindow(), character.toLatin1());
    }
    settle();
}

QWidget* ViewStage::frontmost() {
    for (QWidget* window : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        if (window) {
            return window;
        }
    }
    // An alert without a parent blocks nothing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && dynamic_cast<Cavuno::Style::Sheet*>(window)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace Testing

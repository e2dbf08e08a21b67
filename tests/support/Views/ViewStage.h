#pragma once

#include "support/FakeCoveredWindows.h"
#include "support/FakeDesktopAppearance.h"
#include "support/ManualExecutor.h"

#include <QKeySequence>

#include <memory>

class QWidget;

namespace Testing {

/// Everything that views need in order to run without a screen: the application object and a theme on a manual
/// executor. Declare it before the models and windows that use it.
class ViewStage {
public:
    /// `textScale` stands for the desktop's text size.
    explicit ViewStage(ManualExecutor& executor, double textScale = 1);
    ~ViewStage();

    /// Runs jobs, bindings, layouts and deletions until nothing is left to do.
    void settle();

    /// Shows `window`, gives it the keyboard focus and settles.
    void show(QWidget& window);

    /// Types `keys` into whatever has the keyboard focus, and settles.
    void press(QKeyCombination keys);
    void type(const QString& text);

    /// The menu that is open, else the topmost sheet or alert, else null.
    [[nodiscard]] static QWidget* frontmost();

    FakeDesktopAppearance desktop;
    FakeCoveredWindows coveredWindows;

private:
    ManualExecutor& executor_;
    std::unique_ptr<QObject> theme_;
};

} // namespace Testing

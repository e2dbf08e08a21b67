#pragma once

#include "Platform/CoveredWindows.h"
#include "Platform/DesktopAppearance.h"

#include <QObject>

// The application's look. `main` makes one right after the QApplication and keeps it until every window is gone.
//
// Like the palette and the style that it installs, the theme belongs to the application object, where any view finds
// it. Main thread only.
namespace Cavuno::Style {

class Theme : public QObject {
public:
    /// Views rerun their bindings on `executor`. All arguments outlive the theme.
    Theme(Base::Executor& executor, const Platform::DesktopAppearance& desktop,
          const Platform::CoveredWindows& coveredWindows);

    [[nodiscard]] static Base::Executor& executor();
    [[nodiscard]] static const Platform::AppearancePreferences& preferences();
    [[nodiscard]] static const Platform::CoveredWindows& coveredWindows();

    /// How much larger than usual the desktop's text was at launch; at least 1.
    [[nodiscard]] static double textScale();

private:
    [[nodiscard]] static const Theme& current();
    void apply(const Platform::AppearancePreferences& preferences);

    Base::Executor& executor_;
    const Platform::CoveredWindows& coveredWindows_;
    Platform::AppearancePreferences preferences_;
    bool desktopPaletteIsDark_;
    double textScale_;
    Base::Observer observer_;
};

} // namespace Cavuno::Style

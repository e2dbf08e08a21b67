/*
 * Installs the resources, style, fonts and window icon for the whole application, then sets the
 * palette from the desktop's preferences through an observer. The static accessors look up the
 * instance among the application object's children, so they throw until a theme exists.
 */
#include "Cavuno/Views/Style/Theme.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/ControlStyle.h"
#include "Cavuno/Views/Style/Fonts.h"
#include "Cavuno/Views/Style/Symbol.h"

#include <QApplication>
#include <QIcon>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

// Outside any namespace, as the macro demands. It also makes the linker keep the resources.
static void loadResources() {
    Q_INIT_RESOURCE(artwork);
}

namespace Cavuno::Style {
namespace {

// The largest size that a desktop's general font has out of the box.
constexpr double usualPointSize = 11;

} // namespace

// The desktop's palette and font are read in the initialisers, before the body replaces both. A 22
// point font gives a scale of 2; one sized in pixels reports -1 and is clamped to 1.
Theme::Theme(Base::Executor& executor, const Platform::DesktopAppearance& desktop,
             const Platform::CoveredWindows& coveredWindows)
    : QObject(qApp),
      executor_(executor),
      coveredWindows_(coveredWindows),
      desktopPaletteIsDark_(appearanceOf(QApplication::palette()) == Appearance::dark),
      textScale_(std::clamp(QApplication::font().pointSizeF() / usualPointSize, 1.0, 3.0)) {
    // Must precede `icon`, which keeps even an empty result for good.
    loadResources();
    installAccessibility();
    QApplication::setStyle(new ControlStyle);
    QApplication::setFont(Fonts::body.resolve());
    QToolTip::setFont(Fonts::callout.resolve());
    QApplication::setWindowIcon(icon("AppIcon"));
    observer_ = Base::Observer(executor, [this, &desktop] { apply(desktop.preferences()); });
}

Base::Executor& Theme::executor() {
    return current().executor_;
}

const Platform::AppearancePreferences& Theme::preferences() {
    return current().preferences_;
}

const Platform::CoveredWindows& Theme::coveredWindows() {
    return current().coveredWindows_;
}

double Theme::textScale() {
    return current().textScale_;
}

const Theme& Theme::current() {
    for (const QObject* child : qApp->children()) {
        // The class has no Q_OBJECT, so `qobject_cast` could not tell it from a plain QObject.
        if (const auto* theme = dynamic_cast<const Theme*>(child)) {
            return *theme;
        }
    }
    throw std::logic_error("views need a theme");
}

void Theme::apply(const Platform::AppearancePreferences& preferences) {
    preferences_ = preferences;
    // Without a preference, the palette found at launch decides; by now the application's palette
    // is our own.
    const bool isDark = preferences.prefersDark.value_or(desktopPaletteIsDark_);
    const QPalette palette = paletteFor(isDark ? Appearance::dark : Appearance::light);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    // Repaints even if the palette comes out the same, as other preferences may have changed.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->update();
    }
}

} // namespace Cavuno::Style

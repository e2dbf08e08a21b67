#include "Cavuno/Views/Sharing/SharingIndicator.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostRows.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Stack.h"
#include "Cavuno/Views/Style/Symbol.h"

#include <QCloseEvent>
#include <QScreen>

namespace Cavuno {
namespace {

using namespace Style;

constexpr int indicatorWidth = 360;
constexpr int gapToCorner = 12;

// No minimise button, which on a desktop without a tray or a task bar would hide it for good, and no close button.
constexpr Qt::WindowFlags indicatorFlags =
    Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

/// What the icon's attention state would warn of. A refused local network alone does not set that state.
QWidget* permissionWarning(const ShellContext& context) {
    HostModel& model = context.model;
    const auto missing = [&model] {
        return model.menuBarGlyph() == WimbraKit::MenuBarGlyph::attention ? model.permissions().missing()
                                                                          : std::vector<WimbraKit::HostPermission>();
    };
    return following(missing, [&context](const auto& permissions) {
        return permissions.empty()
                   ? nullptr
                   : missingPermissions(context.model, permissions, context.opening(Scene::permissions));
    });
}

} // namespace

SharingIndicator::SharingIndicator(const ShellContext& context, Action openPanel) : Window(nullptr, indicatorFlags) {
    HostModel& model = context.model;
    setAttribute(Qt::WA_ShowWithoutActivating);
    Style::bind(this, [this, &model] { setTitle(model.statusLine().text); });
    // The tray icon's own picture, for a task bar or a window switcher to show.
    Style::watch(
        this, [&model] { return model.menuBarGlyph(); },
        [this](WimbraKit::MenuBarGlyph glyph) { setWindowIcon(Style::icon(rawValue(glyph))); });
    setFittedContent(
        column({.spacing = 12, .padding = 16},
               {
                   hostHeader(model),
                   controllerRow(model),
                   permissionWarning(context),
                   linkButton(Base::localized("Open Cavuno’s Panel"), std::move(openPanel), Fonts::callout),
               }),
        indicatorWidth);
    context.floatingWindows.joinAllWorkspaces(winId());
}

void SharingIndicator::showEvent(QShowEvent* event) {
    // Only now does it have the height that its content asks for.
    Window::showEvent(event);
    moveToCorner();
}

void SharingIndicator::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void SharingIndicator::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    // Some window managers minimise on a key of their own all the same.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
}

void SharingIndicator::moveToCorner() {
    // Qt places the window itself, and the frame's title bar goes above it. Nobody knows how large the frame is before
    // it is there, so a corner at the top would cut the title bar off, while at the bottom the border just takes a
    // little of the gap.
    const QRect room = screen()->availableGeometry().marginsRemoved(QMargins() + gapToCorner);
    move(room.right() + 1 - width(), room.bottom() + 1 - height());
}

} // namespace Cavuno

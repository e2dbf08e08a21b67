/*
 * Builds the small window for running sharing on this computer, either hung from the tray icon or
 * opened as an ordinary window. content() stacks pieces from HostRows with sections of its own,
 * and the parts that depend on changing state read the host model again through following() or
 * visibleWhen(). Closures hold the model and the shell context by reference, so both must outlive
 * the panel. The optional anchor, fixed at construction, decides the window flags, the border, the
 * Escape key and what event() does beyond its base.
 */
#include "Cavuno/Views/Sharing/HostPanel.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostRows.h"
#include "Cavuno/Views/Shell/MainTab.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QApplication>
#include <QScreen>
#include <QShortcut>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using WimbraKit::HostPermission;

constexpr int panelWidth = 340;
constexpr int sectionSpacing = 12;
// Used twice: as the distance between the panel and the icon, and as the margin kept free along
// the edges of the screen.
constexpr int gapToAnchor = 6;

// The hint is only drawn text. The key itself is bound by withShortcut() in footer(), so the two
// must be changed together.
Button* footerButton(const std::string& title, Action action, const std::string& shortcutHint = {}) {
    Stack* content = row({}, {text(title), spacer(), decorative(text(shortcutHint, {.color = Colors::tertiary}))});
    return fillWidth(new Button(title, content, plainLook, {6, 5}, std::move(action)));
}

QWidget* permissionsSection(const ShellContext& context, const std::vector<HostPermission>& missing) {
    if (missing.empty()) {
        return nullptr;
    }
    return column({.spacing = sectionSpacing},
                  {missingPermissions(context.model, missing, context.opening(Scene::permissions)), divider()});
}

QWidget* wallpaperNotice(HostModel& model) {
    // answer(false) and answer(true) only build click handlers. The choice is copied into the
    // inner closure, because the parameter is gone by the time of a click.
    const auto answer = [&model](bool share) { return [&model, share] { model.answerWallpaperNotice(share); }; };
    Stack* notice =
        column({}, {
                       text(localized("Cavuno now shows your paired devices a thumbnail of this Mac’s wallpaper.")),
                       row({},
                           {
                               button(localized("Don’t Share"), answer(false), {.size = ControlSize::small}),
                               primaryButton(localized("OK"), answer(true), {.size = ControlSize::small})->asDefault(),
                           }),
                   });
    // The same flag keeps the wallpaper switch in HostSettingsView disabled until this question is
    // answered.
    return visibleWhen([&model] { return model.needsWallpaperNotice.get(); },
                       column({.spacing = sectionSpacing}, {notice, divider()}));
}

// Tells three cases apart: without a value the list is not read yet and only the title appears, an
// empty list adds “None yet.”, and otherwise there is a row for each device.
QWidget* devicesSection(HostModel& model, const std::optional<std::vector<WimbraKit::ApprovedDevice>>& devices) {
    Stack* section = column({}, {
                                    sectionTitle(localized("Can Control This Mac")),
                                    devices && devices->empty() ? secondaryText(localized("None yet.")) : nullptr,
                                });
    for (const WimbraKit::ApprovedDevice& device : devices.value_or(std::vector<WimbraKit::ApprovedDevice>())) {
        section->add(deviceRow(model, device));
    }
    return section;
}

QWidget* footer(const ShellContext& context) {
    Button* checkForUpdates = footerButton(localized("Check for Updates…"), context.checkForUpdates);
    // The context may carry no update action. The button then keeps its place but cannot be
    // clicked.
    checkForUpdates->setEnabled(context.checkForUpdates != nullptr);
    return column(
        {.spacing = 2},
        {
            footerButton(localized("Open Cavuno"), context.opening(Scene::main)),
            checkForUpdates,
            footerButton(localized("Settings…"), context.opening(Scene::settings), localized("⌘,"))
                ->withShortcut(Qt::CTRL | Qt::Key_Comma),
            footerButton(localized("Quit Cavuno"), context.quit, localized("⌘Q"))->withShortcut(Qt::CTRL | Qt::Key_Q),
        });
}

QWidget* content(const ShellContext& context, const Surface& surface) {
    HostModel& model = context.model;
    // The tab is set before the window is opened, so that the main window comes up on it.
    const auto connectToAnother = [&context] {
        context.mainTab.set(MainTab::connect);
        context.openWindow(Scene::main);
    };
    // The side padding of 16 equals the footer's 10 plus the 6 inside its buttons, which lines up
    // the texts of both parts.
    Stack* body =
        column({.spacing = sectionSpacing, .padding = {16, 16, 16, 8}},
               {
                   hostHeader(model),
                   controllerRow(model),
                   divider(),
                   following([&model] { return model.permissions().missing(); },
                             [&context](const auto& missing) { return permissionsSection(context, missing); }),
                   wallpaperNotice(model),
                   following([&model] { return knownDevices(model); },
                             [&model](const auto& devices) { return devicesSection(model, devices); }),
                   trustListNotice(model),
                   sharedDisplayLine(model),
                   hostNotices(model, Fonts::callout, sectionSpacing),
                   fillWidth(primaryButton(localized("Pair a Device…"), context.opening(Scene::pair),
                                           {.size = ControlSize::large, .symbol = "plus"})),
                   fillWidth(button(localized("Connect to Another Computer…"), connectToAnother,
                                    {.size = ControlSize::large, .symbol = "desktopcomputer"})),
                   divider(),
               });
    // The footer's buttons bring padding of their own, for the highlight under the pointer.
    return column({.spacing = 0, .surface = surface}, {body, padded({10, 0, 10, 10}, footer(context))});
}

} // namespace

HostPanel::HostPanel(const ShellContext& context, std::optional<QRect> anchor)
    : Window(nullptr, anchor ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint : Qt::Window),
      anchor_(anchor) {
    context.model.refreshPermissions(false);
    setTitle("Cavuno");
    setFittedContent(content(context, anchor ? Surface{.border = Colors::separator} : Surface{}), panelWidth);
    if (anchor) {
        new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
    }
}

bool HostPanel::event(QEvent* event) {
    // A panel that closed deletes itself in the base's handling of its deferred delete: nothing of it is read after.
    if (!anchor_ || event->type() == QEvent::DeferredDelete) {
        return Window::event(event);
    }
    const bool isHandled = Window::event(event);
    // The panel's place depends on its own width and height, so a resize, as when a row appears,
    // has to place it again.
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        moveToAnchor();
    } else if (event->type() == QEvent::WindowDeactivate && !QApplication::activePopupWidget()) {
        // Opening a popup, such as a device's menu, can deactivate the panel. The check for an
        // active popup keeps the panel from closing beneath its own menu.
        close();
    }
    return isHandled;
}

void HostPanel::moveToAnchor() {
    // screenAt() gives null when the anchor's centre lies on no screen. The panel's own screen is
    // used then.
    const QScreen* display = QGuiApplication::screenAt(anchor_->center());
    const QRect room = (display ? display : screen())->availableGeometry().marginsRemoved(QMargins() + gapToAnchor);
    const bool hangsBelow = anchor_->center().y() < room.center().y();
    const QPoint wanted(anchor_->center().x() - width() / 2,
                        hangsBelow ? anchor_->bottom() + gapToAnchor : anchor_->top() - gapToAnchor - height());
    // The outer max wins when the panel is larger than the room, so its top left corner stays in
    // view. With a free area of 1920 × 1080 at the origin, room runs from 6 to 1913 across. An
    // icon centred at x = 1811 asks a panel 340 wide to start at 1641, and the min moves it back
    // to 1573.
    move(std::max(room.left(), std::min(wanted.x(), room.right() - width())),
         std::max(room.top(), std::min(wanted.y(), room.bottom() - height())));
}

} // namespace Cavuno

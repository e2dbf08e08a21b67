#include "Cavuno/Views/Shell/MenuBarLabel.h"

#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostPanel.h"
#include "Cavuno/Views/Sharing/SharingIndicator.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"

namespace Cavuno {
namespace {

// Some trays take the focus when clicked. The panel then closes just before that same click would open it again.
constexpr auto sameClickWindow = 250ms;

// Qt moves its icon into a tray that comes and out of one that goes, but tells nobody else. So while a device is in
// control, and the icon or its stand-in must show it, it looks again this often. With a tray over the session bus that
// look is a few calls on the bus.
constexpr auto trayCheckPeriod = 2s;

/// One kind of tray shows a tool tip as plain text and another as markup, so escaping cannot suit both. Look-alike
/// brackets are harmless in either.
QString trayToolTip(std::string_view text) {
    return Style::toQString(text).replace(u'<', u'‹').replace(u'>', u'›');
}

} // namespace

MenuBarLabel::MenuBarLabel(const ShellContext& context) : context_(context) {
    Style::watch(
        this, [this] { return context_.model.menuBarGlyph(); },
        [this](WimbraKit::MenuBarGlyph glyph) { icon_.setIcon(Style::icon(rawValue(glyph))); });
    Style::bind(this, [this] { icon_.setToolTip(trayToolTip("Cavuno, " + context_.model.statusLine().text)); });
    connect(&icon_, &QSystemTrayIcon::activated, this, &MenuBarLabel::togglePanel);
    icon_.show(); // It appears as soon as there is a tray, which at login may be later.

    if (!context_.hasTray()) {
        showPanel(std::nullopt);
    }
    openRequestedWindows();
    standInWhileControlled();
    checkPermissionsAtLaunch();
}

MenuBarLabel::~MenuBarLabel() {
    delete panel_;
}

void MenuBarLabel::comeForward() {
    if (context_.hasTray()) {
        context_.openWindow(Scene::main);
    } else {
        showPanel(std::nullopt);
    }
}

void MenuBarLabel::openRequestedWindows() {
    const auto openOnRequest = [this](const Base::Observed<int>& requests, Scene scene) {
        Style::watch(
            this, [&requests] { return *requests; },
            [this, scene, atStart = *requests](int count) {
                if (count != atStart) {
                    context_.openWindow(scene);
                }
            });
    };
    openOnRequest(context_.model.permissionsWindowRequests, Scene::permissions);
    openOnRequest(context_.model.connectedWindowRequests, Scene::pair);

    Style::watch(
        this, [this] { return *context_.model.pairPrompt; },
        [this](const std::optional<PairPrompt>& prompt) {
            if (prompt) {
                context_.openWindow(Scene::pairRequest);
            }
        });
}

bool MenuBarLabel::isControlled() const {
    return context_.model.control().arbiter().active().has_value();
}

void MenuBarLabel::standInWhileControlled() {
    Style::watch(this, [this] { return isControlled(); }, [this](bool) { placeStandIn(); });
}

void MenuBarLabel::placeStandIn() {
    if (!isControlled() || context_.hasTray()) {
        standIn_.reset();
    } else if (!standIn_) {
        standIn_ = std::make_unique<SharingIndicator>(context_, [this] { showPanel(std::nullopt); });
        standIn_->show();
    }
    nextTrayCheck_ =
        isControlled() ? Style::Theme::executor().postAfter(trayCheckPeriod, [this] { placeStandIn(); }) : Base::Hold();
}

void MenuBarLabel::checkPermissionsAtLaunch() {
    HostModel& model = context_.model;
    if (!std::exchange(model.openedLaunchPermissions, true) && !model.permissions().canContinue()) {
        model.permissionsWindowRequests = *model.permissionsWindowRequests + 1;
    }
}

void MenuBarLabel::togglePanel() {
    if (panel_ && panel_->isVisible()) {
        panel_->close();
    } else if (Style::Theme::executor().now() - panelClosedAt_ > sameClickWindow) {
        // A tray that works over D-Bus does not say where the icon is, but the pointer has just clicked it.
        showPanel(icon_.geometry().isValid() ? icon_.geometry() : QRect(QCursor::pos(), QSize(1, 1)));
    }
}

void MenuBarLabel::showPanel(std::optional<QRect> anchor) {
    if (!panel_ || !panel_->isVisible()) {
        panel_ = new HostPanel(context_, anchor);
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        Style::onEvent(panel_, QEvent::Close, this, [this] { panelClosedAt_ = Style::Theme::executor().now(); });
    }
    panel_->present();
}

} // namespace Cavuno

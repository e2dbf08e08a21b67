/*
 * Shows the setup window, in which the user grants what sharing needs, and supplies the alert that
 * explains a single missing permission. The constructor starts the refreshing of permissions and
 * then builds the page, where the list follows model.permissions() and is built anew from each new
 * value. A permission's state is an optional bool: true, false, or no value while it is unchecked,
 * and the row, label and buttons keep these three apart. Requests and relaunching go to the model,
 * and their outcome returns through the same list.
 */
#include "Cavuno/Views/Sharing/PermissionsView.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostRows.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QPainter>
#include <QPainterPath>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using WimbraKit::allHostPermissions;
using WimbraKit::HostPermission;
using WimbraKit::HostPermissions;
using WimbraKit::PermissionRecovery;

// The card's surface and the tint of its rows both use this radius. With different values the tint
// would not fit the corners.
constexpr double cardRadius = 12;

/// A row of a card. One that needs the user is tinted and has a bar on its leading edge, both cut to the card's
/// corners.
class CardRow final : public Stack {
public:
    // The flag is fixed for the life of the row. A permission that changes gets a new row when
    // permissionList() runs again.
    explicit CardRow(bool needsAttention)
        : Stack(Qt::Horizontal, {.spacing = 14, .padding = 16}), needsAttention_(needsAttention) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!needsAttention_) {
            return;
        }
        // The card's rectangle is moved into the row's own coordinates, so each row paints its
        // slice of one shared shape. For a row 100 below the card's top, the shape starts at -100
        // plus the inset of 1. Only the first and last rows therefore meet rounded corners. The
        // inset leaves the card's edge free, and the radius shrinks by the same 1 to stay
        // parallel. The row must be a direct child of the card for this to hold.
        const QPainterPath inside =
            roundedRect(parentWidget()->rect().translated(-pos()).adjusted(1, 1, -1, -1), cardRadius - 1);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(inside, resolve(Colors::orange.opacity(0.08), *this));
        // The same shape is filled again within the 5 leftmost pixels, so the bar takes on the
        // card's rounded corners. The clip has to come after the tint, which covers the full
        // width.
        painter.setClipRect(0, 0, 5, height());
        painter.fillPath(inside, resolve(Colors::orange, *this));
    }

private:
    bool needsAttention_;
};

QWidget* statusLabel(std::optional<bool> granted) {
    // This tests whether there is a value at all, not whether it is false, which makes the
    // dereference below valid.
    if (!granted) {
        return toolTip(localized("Checked when Cavuno announces this Mac on the network."),
                       label("questionmark.circle", localized("Not Checked"), {.color = Colors::secondary}));
    }
    return *granted ? label("checkmark.circle.fill", localized("Allowed"), {.color = Colors::adaptiveSuccess})
                    : label("exclamationmark.triangle", localized("Not Allowed"), {.color = Colors::orange});
}

QWidget* statusColumn(HostModel& model, HostPermission permission, std::optional<bool> granted) {
    Stack* status = column({.spacing = 6, .align = Align::trailing}, {uncompressed(statusLabel(granted))});
    // An optional without a value does not equal false, so an unchecked permission gets no request
    // button. The tint in permissionRow() relies on the same comparison.
    if (granted == false) {
        const auto request = [&model, permission] { model.requestPermission(permission); };
        status->add(
            withHint(reason(permission), uncompressed(primaryButton(localized("Open System Settings"), request))));
    }
    // Decided apart from the check above, so the link to reopen can appear below the request
    // button or without it.
    if (PermissionRecovery::offersReopen(permission, granted)) {
        Button* reopen = linkButton(
            localized("Already turned on? Reopen Cavuno to apply it."), [&model] { model.relaunch(); }, Fonts::callout,
            Align::trailing);
        // As wide as it needs up to that, and never squeezed narrower by the text beside it.
        status->add(uncompressed(maximumWidth(
            scaled(220), toolTip(localized("macOS may need to reopen the app to apply Screen Recording."), reopen))));
    }
    return status;
}

QWidget* permissionRow(HostModel& model, HostPermission permission, std::optional<bool> granted) {
    const std::string hint =
        localized("Still not working? In System Settings select Cavuno, remove it with “−” and add it again.");
    // The recovery state is asked each time the condition is evaluated, so the hint can appear in
    // a row that is already shown. `granted` is the value with which the row was built.
    const auto suggestsReAdding = [=, &model] {
        return model.permissionRecovery->suggestsReAdding(permission, granted);
    };
    auto* view = new CardRow(granted == false);
    view->add({
        decorative(box({44, 44}, {.fill = Colors::quaternary, .radius = 10},
                       symbol(WimbraKit::symbol(permission), {.size = 20}))),
        fillWidth(combined(
            column({.spacing = 2},
                   {
                       text(title(permission), {.font = Fonts::headline}),
                       secondaryText(reason(permission)),
                       visibleWhen(suggestsReAdding, padded({0, 2, 0, 0}, text(hint, {.font = Fonts::callout}))),
                   }))),
        statusColumn(model, permission, granted),
    });
    return view;
}

QWidget* progressLine(const HostPermissions& permissions) {
    auto* bar = new ProgressBar(Colors::adaptiveSuccess);
    // The cast forces a floating-point division. Two granted out of three give about 0.67, where
    // whole numbers would give 0.
    bar->setFraction(static_cast<double>(permissions.grantedCount()) / allHostPermissions.size());
    Stack* line = row({.spacing = 12}, {uncompressed(secondaryText(permissions.progressText())), bar,
                                        secondaryText(permissions.summary())});
    // The line is given one spoken sentence, since the bar says nothing in words.
    return combined(spokenAs(localized("{} permissions. {}", permissions.progressText(), permissions.summary()), line));
}

QWidget* permissionList(HostModel& model, const HostPermissions& permissions) {
    Stack* list = column({.spacing = 0, .surface = card(cardRadius)});
    for (const HostPermission permission : allHostPermissions) {
        // isEmpty() is evaluated before the new widgets are added, so the first row gets no
        // divider above it and each later row gets one.
        list->add({list->isEmpty() ? nullptr : divider(),
                   permissionRow(model, permission, permissions.isGranted(permission))});
    }
    return column({.spacing = 20}, {list, progressLine(permissions)});
}

// Writes the same model.sharesClipboard as the settings window, so a change in either place is a
// change of one setting. It is no permission and has no part in whether Continue is enabled.
QWidget* clipboardStep(HostModel& model) {
    const std::string title = localized("Share Clipboard");
    return column(
        {}, {
                heading(text(localized("Copy and paste with your iPhone"), {.font = Fonts::headline})),
                row({.spacing = 14, .padding = 16, .surface = card(cardRadius)},
                    {
                        fillWidth(
                            column({.spacing = 2},
                                   {
                                       text(title, {.font = Fonts::headline}),
                                       secondaryText(localized(
                                           "Text you copy here can be pasted there, and the other way round. Concealed "
                                           "passwords are never sent.")),
                                   })),
                        toggleSwitch(
                            title, [&model] { return model.sharesClipboard.get(); },
                            [&model](bool on) { model.sharesClipboard = on; }),
                    }),
            });
}

// The advice is for a Linux desktop: the first two cases concern the X server, the last the Avahi
// service.
std::string remedy(HostPermission permission) {
    switch (permission) {
    case HostPermission::screenRecording:
        return localized(
            "Cavuno can share only an X11 desktop, and this one runs on Wayland or cannot be captured. Log "
            "out, choose the “Xorg” or “X11” session on the login screen, and log in again.");
    case HostPermission::accessibility:
        return localized(
            "Cavuno moves the pointer and types through the X server’s XTEST extension, which this desktop "
            "does not offer. Log in to an “Xorg” or “X11” session that has XTEST enabled.");
    // Leaves the switch for the return at the end, which also gives the function a result for a
    // value outside the listed cases.
    case HostPermission::localNetwork: break;
    }
    return localized("Cavuno announces this computer through Avahi, which is not running or refused. Install "
                     "avahi-daemon and start it. Until then, pair with a link.");
}

} // namespace

PermissionsView::PermissionsView(HostModel& model) {
    // Called before the content is built, so the permissions have been asked for when the list
    // first reads them. It also arranges the repeated check that the footer's text promises.
    keepPermissionsFresh(this, model);
    const std::string title = localized("Set Up Cavuno");
    setTitle(title);

    Stack* header =
        row({.spacing = 16, .align = Align::leading},
            {
                applicationIcon(64),
                column({.spacing = 4},
                       {
                           heading(text(title, {.font = Fonts::title.bold()})),
                           secondaryText(localized(
                               "macOS will ask you to allow these three things. You only need to do this once.")),
                       }),
            });
    Stack* body = column({.spacing = 20, .padding = 24}, {
                                                             header,
                                                             following([&model] { return model.permissions(); },
                                                                       [&model](const HostPermissions& permissions) {
                                                                           return permissionList(model, permissions);
                                                                       }),
                                                             clipboardStep(model),
                                                         });
    Button* proceed = primaryButton(localized("Continue"), [this] { close(); }, {.size = ControlSize::large});
    // canContinue() in the model decides when the button works, so the rule for which permissions
    // are required is not repeated here. Closing the window in another way does not depend on it.
    Stack* footer =
        row({.padding = {24, 16}},
            {
                label("arrow.clockwise", localized("Cavuno checks again when you come back to this window."),
                      {.font = Fonts::callout, .color = Colors::secondary}),
                spacer(),
                enabledWhen([&model] { return model.permissions().canContinue(); }, proceed->asDefault()),
            });
    setFittedContent(column({.spacing = 0}, {body, spacer(), divider(), footer}), 560, 520);
}

// The title matches the wording of the rows in missingPermissions(). The alert has no parent, so
// it can be shown without any window open.
void explainPermission(HostPermission permission) {
    Alert::show(nullptr, {.title = localized("Missing {}", title(permission)), .message = remedy(permission)});
}

} // namespace Cavuno

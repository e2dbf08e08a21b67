/*
 * Makes the widgets that show the host's state and let the user act on it, for use in more than
 * one window. The usual pattern is following(): one function reads values from the model, a second
 * builds a widget from them, and a null result means that there is nothing to show. Click handlers
 * call back into the model, whose changed values then reach the widgets by the same path. Handlers
 * keep the model by reference but copy devices, names and titles, because a row can be gone before
 * an alert or a callback is done with them.
 */
#include "Cavuno/Views/Sharing/HostRows.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostControl.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Menu.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Presentation/ApprovedDeviceStatus.h"

#include <QGuiApplication>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using WimbraKit::ApprovedDevice;
using WimbraKit::ControlArbiter;
using WimbraKit::HostPermission;
using WimbraKit::HostStatusLine;

// The switch has no default, so a compiler that checks enum switches can point out a tone added
// later. The ready tone shares the fallback colour.
Color toneColor(HostStatusLine::Tone tone) {
    switch (tone) {
    case HostStatusLine::Tone::sharing: return Colors::sage;
    case HostStatusLine::Tone::warning: return Colors::orange;
    case HostStatusLine::Tone::ready: break;
    }
    return Colors::secondary;
}

// The alerts have no parent, because the panel that asked closes as soon as they take the focus.
void forget(HostModel& model, const ApprovedDevice& device) {
    // The callback receives the reason of a failure and may run after the row is gone, so it owns
    // a copy of the name.
    model.forget(device.nodeID, [name = device.name](const std::string& why) {
        const std::string advice =
            localized("It was disconnected, but it will be approved again when Cavuno restarts. Try Forget again.");
        Alert::show(nullptr,
                    {.title = localized("Couldn’t forget {} permanently", name), .message = advice + "\n\n" + why});
    });
}

// Nothing changes until the destructive choice is made. That choice calls forget(), which can
// raise a second alert if the removal could not be made permanent.
void confirmForgetting(HostModel& model, const ApprovedDevice& device) {
    const Alert::Choice confirm{localized("Forget"), Alert::Role::destructive,
                                [&model, device] { forget(model, device); }};
    Alert::show(nullptr,
                {.title = localized("Forget {}?", device.name),
                 .message = localized("You’ll need to pair it again with the QR code to use this Mac from it."),
                 .buttons = {Alert::cancel(), confirm}});
}

QWidget* deviceState(const ApprovedDevice& device, const std::function<bool()>& isConnected) {
    Text* status = secondaryText("", Fonts::callout);
    // timeline() is called once, when the closure is made, and the clock it returns is read inside
    // the binding. The wording can thus follow the passing of time as well as the connection.
    // Shown and spoken text are set from the same values, so they stay in step.
    Style::bind(status, [status, device, isConnected, &now = timeline(status, 60s)] {
        status->set(statusText(device, isConnected(), *now));
        spokenAs(spokenStatus(device, isConnected(), *now), status);
    });
    return row({.spacing = 4}, {visibleWhen(isConnected, dot(6, Colors::adaptiveSuccess)), status});
}

QWidget* missingPermissionRow(HostModel& model, HostPermission permission) {
    // The problem and the remedy are functions, not widgets, because firstThatFits() is given two
    // complete layouts, one wide and one stacked. A widget can have only one parent, so each
    // layout needs its own copies.
    const auto problem = [permission] {
        return label("exclamationmark.circle.fill", localized("Missing {}", title(permission)),
                     {.color = Colors::danger});
    };
    const auto remedy = [&model, permission] {
        const auto request = [&model, permission] { model.requestPermission(permission); };
        return withHint(reason(permission), button(localized("Open Settings"), request, {.size = ControlSize::small}));
    };
    return firstThatFits({row({}, {problem(), spacer(), remedy()}), column({.spacing = 6}, {problem(), remedy()})});
}

/// Reasons come from the keyring or from us, and not all of them end as a sentence does.
std::string asSentence(std::string reason) {
    // The caller puts another sentence straight after the reason. “The keyring is locked” gains a
    // full stop, while “Try again!” stays as it is.
    if (!reason.ends_with('.') && !reason.ends_with('!') && !reason.ends_with('?')) {
        reason += '.';
    }
    return reason;
}

} // namespace

QWidget* statusLineView(const HostModel& model, Font font) {
    return following(
        [&model] { return model.statusLine(); },
        [font](const HostStatusLine& status) {
            Text* line = secondaryText(status.text, font);
            const int dotInset = (line->sizeHint().height() - 8) / 2; // Level with the first line, however many follow.
            return combined(
                row({.spacing = 6, .align = Align::leading},
                    {
                        padded({0, dotInset, 0, 0}, dot(8, toneColor(status.tone))),
                        column({.spacing = 0}, {line, status.detail ? secondaryText(*status.detail) : nullptr}),
                    }));
        });
}

QWidget* hostHeader(const HostModel& model) {
    return row({.spacing = 12, .align = Align::leading},
               {
                   applicationIcon(40),
                   column({.spacing = 2}, {text("Cavuno", {.font = Fonts::headline}), statusLineView(model)}),
               });
}

QWidget* sectionTitle(const std::string& title) {
    return heading(secondaryText(title, Fonts::subheadline.semibold()));
}

// The title and the link are added even when `missing` is empty, so a caller that wants no section
// then has to check first, as the panel does.
QWidget* missingPermissions(HostModel& model, const std::vector<HostPermission>& missing, Action reviewAll) {
    Stack* section = column({}, {sectionTitle(localized("Permissions"))});
    for (const HostPermission permission : missing) {
        section->add(missingPermissionRow(model, permission));
    }
    section->add(linkButton(localized("Review All Permissions…"), std::move(reviewAll), Fonts::callout));
    return section;
}

QWidget* controllerRow(HostModel& model) {
    // The return type is spelled out because the branches return a null pointer and a Stack*, from
    // which a lambda cannot deduce one type.
    const auto build = [&model](const std::optional<ControlArbiter::Controller>& controller) -> QWidget* {
        if (!controller) {
            return nullptr;
        }
        // This ends the session of whoever is in control, a browser included, without naming a
        // device. The button in deviceRow() disconnects by node ID instead.
        return row({}, {
                           label(controller->kind == ControlArbiter::Kind::browser ? "globe" : "ipad.and.iphone",
                                 localized("Controlled by {}", controller->menuTitle()),
                                 {.color = Colors::secondary, .lines = 1}),
                           spacer(),
                           button(localized("Disconnect"), [&model] { model.control().disconnect(); },
                                  {.size = ControlSize::small}),
                       });
    };
    return following([&model] { return model.control().arbiter().active(); }, build);
}

std::optional<std::vector<ApprovedDevice>> knownDevices(HostModel& model) {
    // Called inside following(), this check lets the panel go from “not known” to the real list
    // without any further call.
    if (!model.trustListRepair().isRead()) {
        return std::nullopt;
    }
    return model.approvedDevices->devices();
}

QWidget* deviceRow(HostModel& model, const ApprovedDevice& device) {
    // Compares with the model's current client at each call, so one closure serves the dot, the
    // status text, the button and the menu.
    const auto isConnected = [&model, nodeID = device.nodeID] { return model.clientNodeID.get() == nodeID; };
    const auto disconnect = [&model, device] { model.disconnect(device.nodeID); };
    // The menu is filled after this function has returned, so the closures and the device are
    // copied into it. Disconnect is offered only if the device is connected when the menu is
    // filled. Forget is offered either way.
    const auto fillMenu = [=, &model](Menu& menu) {
        if (isConnected()) {
            menu.addItem(localized("Disconnect"), "", disconnect);
        }
        menu.addDestructiveItem(localized("Forget…"), "", [&model, device] { confirmForgetting(model, device); });
    };
    return row(
        {.spacing = 10},
        {
            decorative(box({32, 32}, {.fill = Colors::quaternary, .radius = 8},
                           symbol(WimbraKit::symbol(device), {.size = 18}))),
            combined(column({.spacing = 1}, {text(device.name, {.lines = 1}), deviceState(device, isConnected)})),
            spacer(),
            visibleWhen(isConnected, button(localized("Disconnect"), disconnect, {.size = ControlSize::small})),
            keepingFocus(device.id(),
                         symbolButton(plainLook, localized("More Options for {}", device.name), "ellipsis", 26))
                ->withMenu(fillMenu),
        });
}

QWidget* trustListNotice(HostModel& model) {
    // Turns a repair, given as a pointer to a member of TrustListRepair, into a click handler that
    // shows an alert under `title` on failure. The title is copied twice, once for the click and
    // once for the failure callback, which may come later.
    const auto attempt = [&model](const std::string& title, void (TrustListRepair::*repair)(TrustListRepair::Failed)) {
        return [&model, title, repair] {
            (model.trustListRepair().*
             repair)([title](const std::string& why) { Alert::show(nullptr, {.title = title, .message = why}); });
        };
    };
    // Starting anew replaces the list, so it runs only from the destructive choice of this alert.
    // Reading again is started directly by its button.
    const auto confirmStartingAnew = [startAnew = attempt(localized("Couldn’t start a new list"),
                                                          &TrustListRepair::startAnew)] {
        Alert::show(nullptr, {.title = localized("Start a New List of Devices?"),
                              .message = localized("The list that can’t be read is kept aside in the keyring. Devices "
                                                   "paired since Cavuno started stay approved; those on the old list "
                                                   "must pair again."),
                              .buttons = {Alert::cancel(),
                                          {localized("Start a New List"), Alert::Role::destructive, startAnew}}});
    };
    // The helpers are captured by copy, since this closure is kept and called long after
    // trustListNotice() has returned.
    const auto build = [=](const std::tuple<std::optional<std::string>, bool>& state) -> QWidget* {
        const auto& [reason, awaitsKeyring] = state;
        if (!reason) {
            return nullptr;
        }
        QWidget* const notice = label("exclamationmark.triangle",
                                      localized("Couldn’t read the list of approved devices: {} Devices paired now are "
                                                "approved only until Cavuno quits.",
                                                asSentence(*reason)),
                                      {.font = Fonts::callout, .color = Colors::secondary});
        // Without a keyring there is nothing to read again or to keep aside, and the list comes back with the keyring.
        if (awaitsKeyring) {
            return notice;
        }
        return column(
            {.spacing = 6},
            {
                notice,
                row({},
                    {
                        spacer(),
                        button(localized("Read It Again"),
                               attempt(localized("Couldn’t read the list of devices"), &TrustListRepair::readAgain),
                               {.size = ControlSize::small}),
                        button(localized("Start a New List…"), confirmStartingAnew, {.size = ControlSize::small}),
                    }),
            });
    };
    // Both values are read in one step, so a change of either builds the notice again. The buttons
    // appear, for example, when the reason stays but the keyring is no longer awaited.
    return following(
        [&model] { return std::tuple(model.unreadableTrustList.get(), model.trustListAwaitsKeyring.get()); }, build);
}

QWidget* sharedDisplayLine(const HostModel& model) {
    // No display being shared gives null, and the line disappears.
    return following([&model] { return model.currentDisplay.get(); },
                     [](const auto& display) {
                         return display ? label("display", localized("Display: {}", display->name),
                                                {.color = Colors::secondary})
                                        : nullptr;
                     });
}

QWidget* hostNotices(const HostModel& model, Font font, int spacing) {
    const auto notice = [font](const std::optional<std::string>& message) {
        return message ? label("exclamationmark.triangle", *message, {.font = font, .color = Colors::secondary})
                       : nullptr;
    };
    return following(
        [&model] {
            return std::tuple(model.settingsNotice.get(), model.lastError.get(), model.keyboardLayoutNotice.get());
        },
        [notice, spacing](const auto& messages) {
            const auto& [settings, error, layout] = messages;
            // With no message at all the result is null rather than an empty column, which would
            // still be a widget in the layout around it. Otherwise the order is fixed: settings,
            // error, keyboard layout.
            return settings || error || layout
                       ? column({.spacing = spacing}, {notice(settings), notice(error), notice(layout)})
                       : nullptr;
        });
}

void onApplicationActivated(QObject* owner, std::function<void()> handle) {
    // Passing `owner` as the context object makes Qt drop the connection when the owner is
    // destroyed. The signal reports changes only, so `handle` is not called for an application
    // that is already active.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, owner, [handle](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            handle();
        }
    });
}

void keepPermissionsFresh(QObject* owner, HostModel& model) {
    // The first read has to be made here, because the handler below waits for the next activation.
    // The model is held by reference and must outlive `owner`.
    model.refreshPermissions(false);
    onApplicationActivated(owner, [&model] { model.refreshPermissions(true); });
}

} // namespace Cavuno

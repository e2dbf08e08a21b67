/*
 * Lays out the settings window as two cards, one for sharing and one for general matters, and
 * carries out the actions of the second. Switches for sharing read and write HostSetting objects
 * in the host model directly. The login item and the crash reports have no such object, so the
 * view mirrors them in observed members that its methods refresh, and the widgets follow those
 * members. Whoever changes the login item or uses the reports therefore has to update the mirror
 * as well, as updateLoginItem() and refreshReports() do.
 */
#include "Cavuno/Views/Sharing/HostSettingsView.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostRows.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"
#include "WimbraKit/Support/DiagnosticReports.h"

#include <QLocale>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using LoginStatus = Platform::LoginItem::Status;

constexpr int rowSpacing = 10;

/// Where crash reports are mailed: the user's setting, else the packager's, else the maker's support mailbox.
std::string supportAddress(const ShellContext& context) {
    // Only the presence of a setting is tested here. Its form is not checked.
    if (std::optional<std::string> chosen = context.defaults.get<std::string>("supportAddress")) {
        return *chosen;
    }
    return context.configuration.text("SupportAddress").value_or("support@hollbet.llc");
}

Text* description(const std::string& content) {
    return secondaryText(content, Fonts::callout);
}

// The text takes the spare width and the control keeps its size. Inside this function the
// parameter hides the helper description().
QWidget* formRow(const std::string& title, Text* description, QWidget* control) {
    return row({.spacing = 16}, {fillWidth(column({.spacing = 2}, {text(title), description})), uncompressed(control)});
}

// The explanation is used twice, as visible text and as the hint of the switch, so both say the
// same.
QWidget* toggleRow(const std::string& title, const std::string& explanation, std::function<bool()> read,
                   std::function<void(bool)> write) {
    return formRow(title, description(explanation),
                   withHint(explanation, toggleSwitch(title, std::move(read), std::move(write))));
}

QWidget* failureLine(std::function<std::optional<std::string>()> failure) {
    return following(std::move(failure), [](const std::optional<std::string>& reason) {
        return reason ? text(*reason, {.color = Colors::danger}) : nullptr;
    });
}

// Joins a switch to one setting, with a line below for that setting's own failure to save. Both
// closures refer to the setting itself, so it must outlive the row.
QWidget* settingRow(const std::string& title, const std::string& explanation, HostSetting& setting) {
    return column({.spacing = 4},
                  {
                      toggleRow(
                          title, explanation, [&setting] { return *setting; }, [&setting](bool on) { setting = on; }),
                      failureLine([&setting]() -> std::optional<std::string> {
                          const auto& reason = setting.failure();
                          return reason ? std::optional(localized("Couldn’t save the change: {}", *reason))
                                        : std::nullopt;
                      }),
                  });
}

// The title sits outside the card but has the same side padding of 14 as the rows within, so their
// left edges match.
QWidget* section(const std::string& title, std::initializer_list<QWidget*> rows) {
    return column({}, {
                          padded({14, 0}, heading(text(title, {.font = Fonts::headline}))),
                          column({.spacing = rowSpacing, .padding = {14, 12}, .surface = card(12)}, rows),
                      });
}

} // namespace

// isLoginItemEnabled() reads context_, so context_ must stay declared before opensAtLogin_ in the
// class. Members are initialised in the order of their declaration, not in the order of this list.
HostSettingsView::HostSettingsView(const ShellContext& context)
    : context_(context), opensAtLogin_(isLoginItemEnabled()) {
    context.model.refreshPermissions(false);
    refreshReports();
    // Report files can be added or removed while the user is elsewhere, so the list is read again
    // on return.
    onApplicationActivated(this, [this] { refreshReports(); });
    setTitle(localized("Cavuno Settings"));
    setFittedContent(column({.spacing = 20, .padding = 20}, {sharingSection(), generalSection()}), 460);
}

QWidget* HostSettingsView::sharingSection() {
    HostModel& model = context_.model;
    Text* summary = description("");
    Style::bind(summary, [summary, &model] { summary->set(model.permissions().summary()); });

    // The wallpaper switch is disabled while the panel's notice on the same subject awaits an
    // answer, so the choice is first made there.
    return section(
        localized("Share This Computer"),
        {
            enabledWhen(
                [&model] { return !model.needsWallpaperNotice.get(); },
                settingRow(localized("Share Wallpaper with Paired Devices"),
                           localized("Sends a thumbnail of each display’s wallpaper, never what’s on screen, so your "
                                     "iPad or iPhone can show this Mac."),
                           model.sharesWallpaper)),
            divider(),
            settingRow(
                localized("Share Clipboard"),
                localized("While a device controls this Mac, text you copy here can be pasted there, and text pasted "
                          "from it lands here. Passwords marked as concealed are never sent."),
                model.sharesClipboard),
            divider(),
            settingRow(
                localized("Allow Pairing from the Local Network"),
                localized("A device on the same network can ask to connect. This Mac shows a code and connects only if "
                          "you allow it."),
                model.allowsLANPairRequests),
            divider(),
            settingRow(
                localized("Match the Mac’s Resolution to the Device’s Screen"),
                localized("While a device is connected, this Mac uses the resolution closest to its screen, and goes "
                          "back to its own when it disconnects."),
                model.matchesClientResolution),
            divider(),
            formRow(localized("Permissions"), summary,
                    button(localized("Review…"), context_.opening(Scene::permissions))),
            divider(),
            formRow(localized("Pressure Test"),
                    description(localized("Shows the pressure and tilt coming from Apple Pencil.")),
                    button(localized("Open…"), context_.opening(Scene::pressureTest))),
        });
}

QWidget* HostSettingsView::generalSection() {
    // The switch shows the mirrored opensAtLogin_, not the system's status. An error from the last
    // change appears beneath it, and the report rows are hidden while there are no reports.
    return section(
        localized("General"),
        {
            toggleRow(
                localized("Open at Login"),
                context_.hasTray()
                    ? localized("Cavuno is ready in the menu bar without opening it yourself.")
                    : localized("Cavuno opens its panel when you log in, ready without starting it yourself."),
                [this] { return *opensAtLogin_; }, [this](bool on) { updateLoginItem(on); }),
            failureLine([this] { return *loginError_; }),
            visibleWhen([this] { return !reports_->empty(); }, reportRows()),
        });
}

QWidget* HostSettingsView::reportRows() {
    Text* count = secondaryText("");
    // The number is written the way the user's locale does it: 1234 becomes “1,234” in American
    // English.
    Style::bind(count, [this, count] { count->set(QLocale().toString(std::ssize(*reports_)).toStdString()); });
    // The email button starts a coroutine that uses this view and can be suspended while the mail
    // is composed, so its handle is kept in mailing_.
    return column(
        {.spacing = rowSpacing},
        {
            divider(),
            formRow(localized("Crash Reports"),
                    description(localized("Kept on this Mac. Nothing is sent unless you email them.")), count),
            row({},
                {
                    spacer(),
                    button(localized("Show in Finder"), [this] { showReportsInFinder(); }),
                    button(localized("Send by Email…"),
                           [this] { mailing_ = Base::spawn(Theme::executor(), emailReports()); }),
                }),
        });
}

// An item that still requires approval counts as not enabled.
bool HostSettingsView::isLoginItemEnabled() const {
    return context_.loginItem.status() == LoginStatus::enabled;
}

void HostSettingsView::updateLoginItem(bool on) {
    // The mirror takes the new value first, so the switch shows the user's choice at once. If the
    // system already agrees, nothing is called and the last message stays.
    opensAtLogin_ = on;
    if (isLoginItemEnabled() == on) {
        return;
    }
    try {
        on ? context_.loginItem.enable() : context_.loginItem.disable();
        // Waiting for approval is not a failure: the switch stays on, and the message says where
        // to finish. Any other status after the call clears the message.
        loginError_ = context_.loginItem.status() == LoginStatus::requiresApproval
                          ? std::optional(localized("Turn it on in System Settings › General › Login Items."))
                          : std::nullopt;
    } catch (const std::exception& failure) {
        loginError_ = localized("Couldn’t change it: {}", failure.what());
        // After an exception the real status is read back. If enabling failed and the item is
        // still off, the switch returns to off.
        opensAtLogin_ = isLoginItemEnabled();
    }
}

void HostSettingsView::refreshReports() {
    reports_ = context_.model.diagnostics().reports();
}

void HostSettingsView::showReportsInFinder() {
    // Read again first, so that files deleted since the last look are not asked for.
    refreshReports();
    context_.shell.reveal(*reports_);
}

Base::Task<> HostSettingsView::emailReports() {
    refreshReports();
    if (reports_->empty()) {
        co_return;
    }
    // The mail holds its own copy of the list and lives in the coroutine's frame. A refresh during
    // the wait below cannot change what is attached.
    const Platform::Shell::Mail mail{
        .recipient = supportAddress(context_),
        .subject =
            localized("Cavuno crash reports ({} ({}))", context_.application.version, context_.application.build),
        .attachments = *reports_,
    };
    // If no mail could be composed, the files are revealed instead, so the user can still attach
    // them by hand.
    if (!co_await context_.shell.compose(mail)) {
        context_.shell.reveal(mail.attachments);
    }
}

} // namespace Cavuno

/*
 * Shows an update's progress as one page at a time, in a window that follows the UI's state. The
 * value in ui_.page selects a makePage overload through std::visit, so a new kind of page does not
 * compile until it has an overload. Apart from the link to the release notes, the buttons only
 * call close() or choose() on the UI; what that changes in the page comes back through the
 * constructor's watch, which shows or hides the window.
 */
#include "Cavuno/Views/Updates/UpdateWindow.h"

#include "Base/Strings.h"
#include "Cavuno/Updates/UpdateReminders.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "Platform/Shell.h"

#include <QCloseEvent>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;

/// The icon beside a title and `details`, over a row of `buttons`.
QWidget* page(std::string_view title, std::initializer_list<QWidget*> details,
              std::initializer_list<QWidget*> buttons) {
    // Both lists may hold nulls, for parts that a page leaves out. Only a list without entries, as
    // on the installing page, drops the row of buttons altogether.
    Stack* texts = fillWidth(column({}, {heading(text(title, {.font = Fonts::title3.semibold()}))}));
    texts->add(details);
    return column({.spacing = 16, .padding = 20},
                  {
                      row({.spacing = 16, .align = Align::leading}, {applicationIcon(56), texts}),
                      buttons.size() > 0 ? fillWidth(row({.justify = Align::trailing}, buttons)) : nullptr,
                  });
}

QWidget* waiting(std::string_view activity) {
    return row({}, {spinner(), secondaryText(activity)});
}

QWidget* notesWell(const std::string& notes) {
    QWidget* scroller = scrolling(padded(12, text(notes)));
    // Long notes scroll inside this height and do not stretch the window.
    scroller->setFixedHeight(scaled(140));
    return column({.padding = 1, .surface = card(10)}, {spokenAs(localized("Release notes"), scroller)});
}

} // namespace

// The watched value is the number of focus requests while there is a page, and nothing without
// one. Going from 3 to 4 presents the window; a new page while it stays at 4 changes nothing here;
// losing the page hides the window.
UpdateWindow::UpdateWindow(UpdateUI& ui, std::string currentVersion, Platform::Shell& shell)
    : ui_(ui), currentVersion_(std::move(currentVersion)), shell_(shell) {
    setTitle(localized("Software Update"));
    const auto build = [this](const std::optional<UpdateUI::Page>& shown) -> QWidget* {
        return shown ? std::visit([this](const auto& content) { return makePage(content); }, *shown) : nullptr;
    };
    setFittedContent(column({}, {following([this] { return *ui_.page; }, build)}), 500);

    // Only when asked: a later page does not take the keyboard back from wherever the user has gone meanwhile.
    watch(
        this, [this] { return ui_.page->has_value() ? std::optional(*ui_.focusRequests) : std::nullopt; },
        [this](std::optional<int> request) { request ? present() : hide(); });
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // The page decides whether the window goes. The application's own closing, as it quits, is never refused.
    event->setAccepted(!event->spontaneous());
    // Runs whether or not the event was accepted. If the UI drops its page in response, the watch
    // hides the window.
    ui_.close();
}

QWidget* UpdateWindow::makePage(const UpdateUI::Checking&) {
    return page(localized("Checking for updates…"), {waiting(localized("You have {}", currentVersion_))},
                {cancelButton()});
}

QWidget* UpdateWindow::makePage(const UpdateUI::UpToDate&) {
    return page(localized("Cavuno is up to date"),
                {secondaryText(localized("There is no version newer than {}.", currentVersion_))}, {okButton()});
}

// Two flags shape this page. A critical item gains a warning and loses the skip button. One that
// cannot be installed from here gets OK in place of "Not now" and "Install and restart". Escape
// leads to "Not now" or to OK, so it neither skips nor installs.
QWidget* UpdateWindow::makePage(const UpdateUI::Found& found) {
    const UpdateItem& item = found.item;
    const std::optional<std::string> notes = UpdateReminders::plainNotes(item.description);
    // The link button is made only when this has a value, and its handler keeps a copy, since the
    // local is gone by the time of a click.
    const std::optional<std::string> link = item.notesLink();
    const std::string warning = localized("This is an important update. Install it as soon as you can.");
    const std::string advice =
        found.canInstall
            ? localized("You have {}. Installing ends sessions and restarts Cavuno.", currentVersion_)
            : localized("You have {}. This copy belongs to the system: update it with your package manager.",
                        currentVersion_);
    return page(
        localized("Version {} is available", item.version),
        {
            item.critical ? text(warning, {.font = Fonts::body.medium(), .color = Colors::accent}) : nullptr,
            secondaryText(advice),
            notes ? notesWell(*notes) : nullptr,
            link ? linkButton(localized("Release notes"), [this, link] { shell_.openURL(*link); }) : nullptr,
        },
        {
            item.critical ? nullptr : button(localized("Skip this version"), choosing(UpdateChoice::skip)),
            spacer(),
            found.canInstall ? button(localized("Not now"), choosing(UpdateChoice::dismiss))->asCancel() : okButton(),
            found.canInstall
                ? primaryButton(localized("Install and restart"), choosing(UpdateChoice::install))->asDefault()
                : nullptr,
        });
}

QWidget* UpdateWindow::makePage(const UpdateUI::Downloading& downloading) {
    const std::string title = localized("Downloading version {}…", downloading.version);
    // The title doubles as the bar's spoken name, so that a screen reader can say what is
    // progressing.
    auto* bar = spokenAs(title, new ProgressBar);
    // The fraction is read from the UI and is no part of the page's value, so progress can move
    // the bar without a new page.
    Style::bind(bar, [this, bar] { bar->setFraction(*ui_.progress); });
    return page(title, {padded({0, 6}, bar)}, {cancelButton()});
}

// There is nothing to press here, though closing the window still reaches ui_.close().
QWidget* UpdateWindow::makePage(const UpdateUI::Installing&) {
    return page(localized("Installing the update…"), {waiting(localized("Cavuno will restart in a moment."))}, {});
}

QWidget* UpdateWindow::makePage(const UpdateUI::Failed& failed) {
    return page(failed.title, {label("exclamationmark.triangle.fill", failed.reason, {}, Colors::danger)},
                {okButton()});
}

QWidget* UpdateWindow::cancelButton() {
    return button(localized("Cancel"), [this] { ui_.close(); })->asCancel();
}

// Default and cancel button at once, so Return and Escape both lead to ui_.close().
QWidget* UpdateWindow::okButton() {
    return primaryButton(localized("OK"), [this] { ui_.close(); })->asDefault()->asCancel();
}

// Only makes the handler; the choice is passed on when the button is pressed. The handler keeps a
// pointer to this window and must not outlive it.
Action UpdateWindow::choosing(UpdateChoice choice) {
    return [this, choice] { ui_.choose(choice); };
}

} // namespace Cavuno

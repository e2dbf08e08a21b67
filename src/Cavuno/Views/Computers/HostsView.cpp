/*
 * Lists the paired computers and, below them, those found nearby. `arrangement` works out the
 * order, form and columns from observed values, and a change of it makes `makeList` lay out the
 * list again, reusing the item views that stay. Each item view follows its own computer through
 * `item`, so a new status or time need not rebuild the list. Clicks come back through the closures
 * of `actions`, which connect, open a session window or show an alert. The add-computer sheet is
 * driven by the model's `isAddingHost`: other code sets the flag, and a binding in the constructor
 * opens or closes the sheet.
 */
#include "Cavuno/Views/Computers/HostsView.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Computers/HostItemView.h"
#include "Cavuno/Views/Computers/NetworkSection.h"
#include "Cavuno/Views/Session/SessionWindows.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Presentation/HostSummary.h"
#include "WimbraKit/Presentation/NameInSentence.h"

#include <QApplication>
#include <QLineEdit>
#include <QShowEvent>

namespace Cavuno {

using namespace Style;
using namespace WimbraKit;
using Base::localized;

namespace {

constexpr int gridSpacing = 20;
constexpr int gridMargin = 20;

// Both closures hold the model by reference, so it must outlive the alert. The alert has no parent
// and is not tracked by the view.
void confirmStartingAnew(ClientModel& model) {
    const auto startAnew = [&model] {
        model.startPairedHostsAnew([](const std::string& why) {
            Alert::show(nullptr, {.title = localized("Couldn’t start a new list"), .message = why});
        });
    };
    Alert::show(
        nullptr,
        {.title = localized("Start a New List of Computers?"),
         .message = localized("The list that can’t be read is kept aside in the keyring. Computers paired since "
                              "Cavuno started are kept; those on the old list must be paired again."),
         .buttons = {Alert::cancel(), {localized("Start a New List"), Alert::Role::destructive, startAnew}}});
}

// Null without an error. The button for a new list is added only when the stored list cannot be
// read although the keyring is there.
QWidget* saveErrorLine(ClientModel& model, const std::optional<std::string>& error) {
    if (!error) {
        return nullptr;
    }
    QWidget* line = Style::label("exclamationmark.triangle.fill", *error, {.color = Colors::danger, .lines = 4});
    // Without a keyring there is nowhere to store a new list.
    if (model.pairedHosts().isUnreadable() && !model.pairedHosts().awaitsKeyring()) {
        line = column({.spacing = 6}, {line, row({}, {spacer(), button(localized("Start a New List…"),
                                                                       [&model] { confirmStartingAnew(model); },
                                                                       {.size = ControlSize::small})})});
    }
    return padded({gridMargin, 0, gridMargin, 12}, line);
}

// Until the list is read, the symbol stands alone, since “None yet.” might prove untrue.
QWidget* emptyList(bool isListRead) {
    Symbol* glyph = Style::symbol("desktopcomputer", {.size = 36, .color = Colors::tertiary});
    return fillWidth(column({.spacing = 10, .padding = 32, .align = Align::center, .surface = tile(20)},
                            {glyph, isListRead ? secondaryText(localized("None yet.")) : nullptr}));
}

/// `tiles` in equal columns.
QWidget* grid(const std::vector<QWidget*>& tiles, std::size_t columns) {
    // `columns` must be at least 1, or the loop would never advance. Five tiles in three columns
    // give rows starting at 0 and 3.
    Stack* rows = column({.spacing = gridSpacing});
    for (std::size_t first = 0; first < tiles.size(); first += columns) {
        Stack* cells = row({.spacing = gridSpacing, .align = Align::leading});
        for (std::size_t index = first; index < first + columns; ++index) {
            // Natural widths are ignored so that a long name cannot widen its column. Spacers fill
            // the last row, or its tiles would grow wider than those above.
            cells->add(index < tiles.size() ? ignoringNaturalWidth(tiles[index]) : spacer());
        }
        rows->add(cells);
    }
    return rows;
}

} // namespace

HostsView::HostsView(Viewer& viewer, SessionWindows& sessionWindows, OpenedLink& openedLink)
    : Stack(Qt::Vertical, {.spacing = 0}),
      viewer_(viewer),
      model_(viewer.model()),
      sessionWindows_(sessionWindows),
      openedLink_(openedLink),
      now_(timeline(this, 60s)) {
    // The error line stands outside the scrolling list, so it stays in sight however far the list
    // is scrolled.
    add(following([this] { return model_.saveError.get(); },
                  [this](const auto& error) { return saveErrorLine(model_, error); }));
    Stack* list = column({});
    // Arrangements are compared by value: a resize that changes neither form nor columns gives an
    // equal one, and the list is left alone.
    watch(
        list, [this] { return arrangement(); },
        [this, list](const Arrangement& arrangement) {
            // Moving into the new list takes the keyboard focus away from a control that stays, so it is given back.
            const QPointer<QWidget> focused = QApplication::focusWidget();
            replaceContent(*list, makeList(arrangement));
            // The pointer is null by now if the control was destroyed with the old list.
            if (focused && !focused->hasFocus() && focused->isVisible()) {
                focused->setFocus();
            }
        });
    add(scrolling(list));

    Style::bind(this, [this] {
        // A link that arrives while this tab is hidden waits: `isOnScreen_` is followed too, so
        // the check runs again once the tab is shown.
        if (isOnScreen_.get() && openedLink_.get()) {
            model_.isAddingHost = true;
        }
    });
    Style::bind(this, [this] {
        const bool isWanted = isOnScreen_.get() && model_.isAddingHost.get();
        // Only the two values read above may run this binding again. Whatever the sheet reads or
        // sets while it opens or closes must not be followed.
        Base::Observer::ignoring([&] { presentAddSheet(isWanted); });
    });
}

HostsView::~HostsView() {
    // They belong to the window, which may live on, and their buttons call this view.
    presentAddSheet(false);
    // Closing came first because deleting a widget sends no close event, and it is the handler of
    // that event which clears the pairing state in the model. The pointers are null for widgets
    // already gone, which `delete` accepts.
    delete addSheet_;
    delete alert_;
}

// Sets only the flag and leaves the sheet to the binding in the constructor, so the button needs
// no `HostsView`.
QWidget* HostsView::addButton(Viewer& viewer) {
    return Style::toolTip(
        localized("Pair with a computer using the link from Cavuno on that computer"),
        button(localized("Add…"), [&viewer] { viewer.model().isAddingHost = true; }, {.symbol = "plus"}));
}

void HostsView::showEvent(QShowEvent* event) {
    isOnScreen_ = true;
    if (!event->spontaneous()) {
        // Left out for a spontaneous event, such as the window coming back from being minimised,
        // since the tab was never left.
        model_.startBrowsing();
    }
}

void HostsView::hideEvent(QHideEvent* event) {
    // A spontaneous one means that the window was minimised, which must not close the sheet.
    if (!event->spontaneous()) {
        // This also makes the binding close the sheet, whose close handler resets `isAddingHost`;
        // so the sheet does not reappear when the user returns to the tab.
        isOnScreen_ = false;
        replaceAlert(nullptr);
    }
}

void HostsView::resizeEvent(QResizeEvent*) {
    // `width()` itself cannot be observed, so a copy is kept for `arrangement` to follow.
    width_ = width();
}

HostsView::Arrangement HostsView::arrangement() const {
    Arrangement result{.form = HostLayout::grid, .columns = 1, .isListRead = model_.pairedHosts().isRead()};
    const auto status = [this](const PairedHost& host) { return model_.status(host); };
    for (const PairedHost& host : ordered(model_.pairedHosts().hosts.get(), status)) {
        // Only the identifiers are kept, so a new name or status counts as a change only if it
        // alters the order.
        result.hostIDs.push_back(host.id);
    }
    // With no computers the form stays the grid at every width, because `makeList` shows
    // `emptyList` only in that form.
    if (!result.hostIDs.empty()) {
        result.form = hostLayout(width_.get());
        result.columns = hostColumns(width_.get(), tileMin, gridSpacing, gridMargin);
    }
    return result;
}

std::optional<HostItem> HostsView::item(const Base::UUID& hostID) const {
    const std::optional<PairedHost> host = model_.pairedHosts().find(hostID);
    if (!host) {
        return std::nullopt;
    }
    const auto& thumbnails = model_.pairedHosts().thumbnails.get();
    // The clock is read here and not in `arrangement`, so its ticks renew the times shown without
    // laying out the list again.
    return HostItem{.host = *host,
                    .status = model_.status(*host),
                    .thumbnail = thumbnails.contains(hostID) ? std::optional(thumbnails.at(hostID)) : std::nullopt,
                    .remoteAccess = host->remoteAccess,
                    .now = now_.get()};
}

QWidget* HostsView::makeList(const Arrangement& arrangement) {
    // The views that stay are taken into the new list before the old one goes.
    if (arrangement.form != itemsForm_) {
        // A view is built for one form and cannot serve another. This drops only the pointers; the
        // widgets go with the old list.
        items_.clear();
        itemsForm_ = arrangement.form;
    }
    std::map<Base::UUID, QPointer<QWidget>> kept;
    std::vector<QWidget*> items;
    for (const Base::UUID& hostID : arrangement.hostIDs) {
        // Going from A, B, C to A, C, D moves A and C over and makes a view for D, while B stays
        // behind in the old list. A pointer that has become null counts as not found.
        const auto found = items_.find(hostID);
        QWidget* view = found != items_.end() && found->second
                            ? found->second.data()
                            : hostItemView(arrangement.form, [this, hostID] { return item(hostID); }, actions());
        kept.emplace(hostID, view);
        items.push_back(view);
    }
    items_ = std::move(kept);
    // Made once and then moved from list to list, so its rows outlast a change of form.
    if (!nearby_) {
        nearby_ = networkSection({.hosts = [this] { return viewer_.nearbyHosts(); },
                                  .search = [this] { return model_.networkSearch(); },
                                  .onRetry = [this] { model_.startBrowsing(); },
                                  .onPair = [this](const DiscoveredHost& host) { model_.pairDiscovered(host); }});
    }
    QWidget* nearby = nearby_;

    if (arrangement.form == HostLayout::grid) {
        QWidget* paired = items.empty() ? emptyList(arrangement.isListRead)
                                        : grid(items, static_cast<std::size_t>(arrangement.columns));
        return column({.spacing = 32, .padding = {gridMargin, 0, gridMargin, 32}}, {paired, nearby});
    }
    Stack* list = column({.spacing = 16, .padding = {16, 8}});
    for (QWidget* view : items) {
        list->add(view);
    }
    list->add(nearby);
    return list;
}

// The closures hold this view by its address, so nothing that keeps them may outlive it. The item
// views sit in its own list, and the destructor deletes the last alert.
HostActions HostsView::actions() {
    return {
        .connect = [this](const PairedHost& host, std::optional<std::uint32_t> display) { connectTo(host, display); },
        .cancel = [this] { model_.endSession(); },
        .chooseDisplay = [this](const PairedHost& host) { askForDisplay(host); },
        .toggleRemoteAccess = [this](const PairedHost& host) { model_.setRemoteAccess(!host.remoteAccess, host.id); },
        .rename = [this](const PairedHost& host) { askForName(host); },
        .unpair = [this](const PairedHost& host) { askToUnpair(host); },
    };
}

// Without a session, or with a failed one, a new connection is started. Otherwise the running
// session is used: it switches to the display if it can show it, keeps its present one if not, and
// its window is opened.
void HostsView::connectTo(const PairedHost& host, std::optional<std::uint32_t> display) {
    const std::shared_ptr<ClientSession> session = viewer_.session(host.id);
    if (!session || session->state().as<SessionStates::Failed>()) {
        model_.connect(host, display);
        return;
    }
    if (display && session->canShow(*display)) {
        session->select(*display);
    }
    sessionWindows_.open(host.id);
}

// Does nothing while no displays are known, as the alert would have only a Cancel button.
void HostsView::askForDisplay(const PairedHost& host) {
    if (!host.displays || host.displays->empty()) {
        return;
    }
    Alert::Content content{.title = localized("Choose Display"),
                           .message = localized("Cavuno connects showing the display you choose."),
                           .stacksButtons = true};
    for (const CachedDisplay& display : *host.displays) {
        // Computer and display are copied, since the alert outlasts this call and the list may
        // change meanwhile.
        content.buttons.push_back(
            {display.name, Alert::Role::normal, [this, host, id = display.id] { connectTo(host, id); }});
    }
    content.buttons.push_back(Alert::cancel());
    replaceAlert(Alert::show(this, content));
}

void HostsView::askForName(const PairedHost& host) {
    QLineEdit* field = textField(host.name, host.name);
    field->setText(toQString(HostSummary(host).title));
    field->selectAll();
    // The text is read when Save is pressed, so the field must still exist then; as the accessory
    // it is part of the alert.
    const Action save = [this, host, field] { model_.rename(host.id, field->text().toStdString()); };
    replaceAlert(Alert::show(this, {.title = localized("Rename"),
                                    .message = localized("The name changes only on this device."),
                                    .accessory = field,
                                    .buttons = {Alert::cancel(), {localized("Save"), Alert::Role::preferred, save}}}));
}

void HostsView::askToUnpair(const PairedHost& host) {
    const Action unpair = [this, host] {
        // The session is closed before the pairing goes, so that none is left running for a
        // computer no longer listed.
        viewer_.close(host.id);
        model_.unpair(host.id);
    };
    replaceAlert(Alert::show(
        this, {.title = localized("Unpair “{}”?", nameInSentence(HostSummary(host).title)),
               .message = localized("To connect to it again, you’ll need a new link from Cavuno on that computer."),
               .buttons = {Alert::cancel(), {localized("Unpair"), Alert::Role::destructive, unpair}}}));
}

// Calling this again with the same wish changes nothing. A sheet that was closed counts as not
// presented even if its object still exists, so the next call makes a new one.
void HostsView::presentAddSheet(bool isWanted) {
    const bool isPresented = addSheet_ && addSheet_->isVisible();
    if (isWanted && !isPresented) {
        replaceAlert(nullptr);
        addSheet_ = new AddComputerSheet(this, viewer_, openedLink_);
        // Covers a close by the user as well. If the flag stayed true, the next press of “Add…”
        // would change nothing and no sheet would open.
        onEvent(addSheet_, QEvent::Close, addSheet_, [&model = model_] {
            model.isAddingHost = false;
            model.pairingTarget = std::nullopt;
            model.pairingError = std::nullopt;
        });
    } else if (!isWanted && isPresented) {
        addSheet_->close();
    }
}

void HostsView::replaceAlert(QWidget* alert) {
    // The new alert is stored before the former one closes, so anything that closing sets off
    // already finds the new one. The former is null if it has been deleted.
    if (QWidget* former = std::exchange(alert_, alert)) {
        former->close();
    }
}

} // namespace Cavuno

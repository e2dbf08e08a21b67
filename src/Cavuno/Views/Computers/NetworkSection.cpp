/*
 * Shows the computers found on the local network that can be paired. `networkSection` stacks a
 * header with a progress mark, the rows, and a line for the state of the search, and each part
 * follows the callbacks of `NetworkSection` by itself. So a new computer adds a row without
 * touching the others, and a failed search changes the last line but leaves the rows. Pairing and
 * retrying go back out through `onPair` and `onRetry`.
 */
#include "Cavuno/Views/Computers/NetworkSection.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

namespace Cavuno {

using namespace Style;
using Base::localized;
using State = WimbraKit::NetworkSearch::State;

namespace {

constexpr int spacing = 12;

QWidget* header(const NetworkSection& section) {
    // The mark stays on after the first find, since more computers may still turn up.
    const auto isSearching = [search = section.search] {
        return search().state == State::searching || search().state == State::found;
    };
    return heading(row({}, {text(localized("On This Network"), {.font = Fonts::title3.semibold()}),
                            visibleWhen(isSearching, new CavunoLoader({}, 28))}));
}

QWidget* networkHostRow(const DiscoveredHost& host, Action onPair) {
    Symbol* glyph = symbol("desktopcomputer", {.size = 22, .color = Colors::secondary});
    Stack* words = column({.spacing = 2}, {text(host.name, {.font = Fonts::headline, .lines = 2}),
                                           secondaryText(localized("Not paired"), Fonts::subheadline)});
    // The button stays outside the combined part, so that it remains a control of its own.
    Stack* identity =
        combined(row({.spacing = 14}, {box({52, 52}, {.fill = Colors::wellFill, .radius = 12}, glyph), words}));

    Button* pair = button(localized("Pair…"), std::move(onPair), {.size = ControlSize::large, .font = Fonts::headline});
    // Every row's button reads “Pair…”, so the spoken text adds the name to tell them apart. The
    // key for the focus comes from the endpoint, as two computers may share a name.
    spokenAs(localized("Pair {}", host.name), keepingFocus("pair " + host.endpoint.name, pair));

    if (usesAccessibilitySizes()) {
        return column({.spacing = 12, .padding = 12, .surface = tile(20)}, {identity, fillWidth(pair)});
    }
    return row({.spacing = 14, .padding = 12, .surface = tile(20)}, {fillWidth(identity), pair});
}

/// A row for each computer, made when it is first found and kept while it stays. The name that a row shows is that of
/// its service, so it cannot change under it; the rest of the record may, so the button pairs with the record as it is.
QWidget* rows(const NetworkSection& section) {
    // The endpoint is what identifies a computer here: a record with the same endpoint keeps its
    // row, and one with another gets a new row.
    return followingEach(section.hosts, &DiscoveredHost::endpoint,
                         [section](const DiscoveredHost& host) {
                             return networkHostRow(host, [section, endpoint = host.endpoint] {
                                 const std::vector<DiscoveredHost> hosts = section.hosts();
                                 // Looked up at the moment of the press. If the computer has left
                                 // the network by then, the press does nothing.
                                 if (const auto found = std::ranges::find(hosts, endpoint, &DiscoveredHost::endpoint);
                                     found != hosts.end()) {
                                     section.onPair(*found);
                                 }
                             });
                         },
                         {.spacing = spacing});
}

QWidget* problem(std::string_view message, std::string_view buttonTitle, Action action) {
    return column({.spacing = spacing},
                  {
                      label("exclamationmark.triangle", message, {.font = Fonts::footnote, .color = Colors::secondary}),
                      button(buttonTitle, std::move(action), {.font = Fonts::footnote.semibold()}),
                  });
}

/// This desktop has no settings pane for it, so the button can only say what to do.
void explainDenial(QWidget* parent) {
    Alert::show(parent, {.title = localized("Allow Local Network Discovery"),
                         .message = localized("Cavuno finds computers through the Avahi service. Make sure that "
                                              "avahi-daemon is running and that your firewall lets mDNS through.")});
}

QWidget* status(const WimbraKit::NetworkSearch& search, bool listsHosts, const Action& onRetry, QWidget* parent) {
    // Failure and denial are tested before the hosts, so the user learns of them even while rows
    // are still listed.
    if (search.state == State::failed) {
        return problem(localized("Can’t search this network: {}", search.failure), localized("Try Again"), onRetry);
    }
    if (search.state == State::denied) {
        // `parent` is the column that holds this button, so the pointer is valid for as long as
        // the button can be pressed.
        return problem(localized("Cavuno can’t search your network. Turn it on in System Settings › Privacy & Security "
                                 "› Local Network."),
                       localized("Open Settings"), [parent] { explainDenial(parent); });
    }
    // While searching with nothing listed, the line is shown. Once a computer is listed, the rows
    // speak for themselves and the result is null, except when the search is idle.
    const bool isLooking = !listsHosts || search.state == State::idle;
    return isLooking ? secondaryText(localized("Looking for computers on this network…")) : nullptr;
}

} // namespace

// The closures copy `section`, so the caller may pass a temporary, but whatever its callbacks
// refer to must outlive the view.
QWidget* networkSection(const NetworkSection& section) {
    Stack* view = column({.spacing = spacing, .padding = {0, 8, 0, 0}}, {header(section)});
    view->add(rows(section));
    view->add(following(
        [section] {
            // The names found are not shown, so a change of them leaves the line as it is.
            WimbraKit::NetworkSearch search = section.search();
            search.names.clear();
            // The hosts are reduced to whether there are any, for the same reason: going from two
            // to three gives an equal pair, while going from none to one does not.
            return std::pair(std::move(search), !section.hosts().empty());
        },
        [section, view](const auto& state) { return status(state.first, state.second, section.onRetry, view); }));
    return view;
}

} // namespace Cavuno

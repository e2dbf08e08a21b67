/*
 * Builds the view of one paired computer in the form asked for. `hostItemView` makes a column that
 * stays; when the item changes, `describe` renews what is spoken and `contentFor` picks the
 * builder that makes the new content. The builders share `titleText` and mostly offer several
 * layouts, of which the first that fits is taken. With accessibility text sizes they stack what
 * otherwise stands side by side. No state is kept here: data comes in through `read`, and clicks
 * go out through the actions.
 */
#include "Cavuno/Views/Computers/HostItemView.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Computers/HostThumbnail.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Menu.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Presentation/HostSummary.h"

namespace Cavuno {

using namespace Style;
using namespace WimbraKit;
using Base::localized;

namespace {

constexpr double cornerRadius = 20;
constexpr double pictureRadius = 14;
constexpr Qt::Alignment topLeading = Qt::AlignTop | Qt::AlignLeft;
constexpr Qt::Alignment topTrailing = Qt::AlignTop | Qt::AlignRight;

Text* titleText(const HostItem& item, int lines = 2) {
    const Color color = item.status == HostStatus::offline ? Colors::secondary : Colors::primary;
    return text(HostSummary(item.host).title, {.font = Fonts::headline, .color = color, .lines = lines});
}

/// The limit is for a model name of any length, which comes from the computer.
Text* detailText(const std::optional<std::string>& line) {
    // Null for a missing line. The callers pass the result on unchecked, so they rely on stacks
    // skipping null children.
    return line ? text(*line, {.font = Fonts::subheadline, .color = Colors::secondary, .lines = 2}) : nullptr;
}

QWidget* titleBlock(const HostItem& item) {
    const int lines = usesAccessibilitySizes() ? 3 : 2;
    if (!item.remoteAccess) {
        return titleText(item, lines);
    }
    // The badge falls back to its icon when its words do not fit even on a line of their own.
    QWidget* badge = firstThatFits({row({}, {remoteAccessBadge(false)}), row({}, {remoteAccessBadge(true)})});
    Stack* stacked = column({.spacing = 4}, {titleText(item, lines), badge});
    if (usesAccessibilitySizes()) {
        return stacked;
    }
    // The widest layout comes first, since the first that fits wins. Title and badge are made a
    // second time because a widget can have only one parent.
    return firstThatFits({row({}, {titleText(item), remoteAccessBadge(false)}), stacked});
}

// `compact` picks the shorter activity line, and matters only at ordinary text sizes. With
// accessibility sizes each fact gets a line of its own, whatever `compact` says.
QWidget* hostDetails(const HostItem& item, bool compact) {
    const HostSummary summary(item.host);
    Stack* details = fillWidth(column({.spacing = 4}, {titleBlock(item)}));
    if (usesAccessibilitySizes()) {
        details->add({summary.osVersion ? detailText(summary.model.name) : nullptr, detailText(summary.osLine),
                      detailText(summary.displaysText()), detailText(summary.seenText(item.status, item.now))});
        return details;
    }
    if (summary.osLine) {
        Stack* twoLines = column({.spacing = 2}, {detailText(summary.model.name), detailText(summary.osLine)});
        // Model and system share a line if they fit on it. Without a system line, neither is
        // shown.
        details->add(firstThatFits({detailText(summary.modelLine()), twoLines}));
    }
    const auto activity = compact ? summary.compactActivityLine(item.now) : summary.activityLine(item.status, item.now);
    if (activity) {
        details->add(Style::label("display", *activity, {.font = Fonts::footnote, .color = Colors::secondary}));
    }
    return details;
}

QWidget* hostTile(const HostItem& item, const HostActions& actions) {
    // The aspect is fixed rather than taken from the display, so that the pictures of tiles of
    // equal width are equally high.
    auto* picture = new HostThumbnail(item, {.cornerRadius = pictureRadius, .aspect = usualThumbnailAspect});
    overlay(picture, statusChip(item.status), topLeading, 10);
    if (QWidget* badge = displayCountBadge(HostSummary(item.host).displayCount)) {
        overlay(picture, badge, topTrailing, 10);
    }

    Stack* controls = row({.spacing = 12, .padding = {4, 0}}, {connectButton(item, actions, false)});
    Stack* content =
        column({.spacing = 12, .padding = 12}, {picture, padded({4, 0}, hostDetails(item, false)), controls});
    if (usesAccessibilitySizes()) {
        content->add(moreButton(item, actions, MoreButtonForm::wide));
    } else {
        controls->add(moreButton(item, actions, MoreButtonForm::well));
    }
    return content;
}

QWidget* hostCard(const HostItem& item, const HostActions& actions) {
    // An inset picture has padding around it and rounds all four corners by 14. Otherwise it meets
    // the card's edges and rounds only the top two, by the card's own 20.
    const bool isInset = usesAccessibilitySizes();
    auto* picture =
        new HostThumbnail(item, {.cornerRadius = isInset ? pictureRadius : cornerRadius, .roundsTopOnly = !isInset});
    overlay(picture, statusChip(item.status), topLeading, 12);
    overlay(picture, moreButton(item, actions, MoreButtonForm::onImage), topTrailing, 12);

    Stack* stacked = column({.spacing = 12}, {hostDetails(item, true), connectButton(item, actions, false)});
    if (isInset) {
        return column({.spacing = 0}, {padded(12, picture), padded({16, 0, 16, 16}, stacked)});
    }
    // Text that can wrap has no firm width, so 190 stands for it: the details go beside the button
    // if 190, the gap of 12 and the compact button fit within the padding.
    QWidget* details = ignoringNaturalWidth(hostDetails(item, true));
    details->setMinimumWidth(190);
    Stack* sideBySide = row({.spacing = 12}, {details, connectButton(item, actions, true)});
    return column({.spacing = 0}, {picture, padded(16, firstThatFits({sideBySide, stacked}))});
}

QWidget* hostRow(const HostItem& item, const HostActions& actions) {
    // The height follows the display's shape. At a width of 120, an aspect of 1.6 gives 75, and
    // the thumbnail's limits of 0.5 and 4 keep it between 30 and 240.
    QWidget* picture = fixedWidth(scaled(120), new HostThumbnail(item, {.cornerRadius = 10}));
    Text* statusLine = detailText(HostSummary(item.host).statusLine(item.status, item.now));
    Stack* words = column({.spacing = 4}, {titleText(item), row({.spacing = 6}, {statusDot(item.status), statusLine})});
    QWidget* connect = connectButton(item, actions, true);
    QWidget* more = moreButton(item, actions, MoreButtonForm::well);
    if (usesAccessibilitySizes()) {
        // Beside the buttons, large text would have room for half a word.
        return column({.spacing = 12, .padding = 12},
                      {row({.spacing = 16}, {picture, fillWidth(words)}), row({.spacing = 12}, {connect, more})});
    }
    return row({.spacing = 16, .padding = 12}, {picture, fillWidth(words), connect, more});
}

QWidget* contentFor(HostLayout form, const HostItem& item, const HostActions& actions) {
    switch (form) {
    case HostLayout::cards: return hostCard(item, actions);
    case HostLayout::rows: return hostRow(item, actions);
    case HostLayout::grid: break;
    }
    // The grid leaves the switch to end here, so every path returns. Without a `default`, the
    // compiler can warn of a form that has no case.
    return hostTile(item, actions);
}

void describe(QWidget* view, const HostItem& item, const HostActions& actions) {
    // Copies both the action and the computer, as the references may be gone by the time the
    // closure runs.
    const auto on = [host = item.host](const HostActions::OnHost& action) { return [=] { action(host); }; };
    accessibleTraits(view) = {
        .role = QAccessible::Button,
        .isOneElement = true,
        .press = [connect = actions.connect, host = item.host] { connect(host, std::nullopt); },
        .actions = {{localized("Choose Display"), on(actions.chooseDisplay)},
                    {localized("Rename"), on(actions.rename)},
                    {localized("Unpair"), on(actions.unpair)}},
    };
    spokenAs(HostSummary(item.host).accessibilityLabel(item.status, item.now, item.remoteAccess), view);
}

} // namespace

QWidget* hostItemView(HostLayout form, std::function<std::optional<HostItem>()> read, const HostActions& actions) {
    // The view itself lasts while its content is rebuilt, so that a screen reader keeps its place.
    Stack* view = fillWidth(column({.surface = tile(cornerRadius)}));
    // `actions` is copied into both closures because the caller may pass a temporary. When `read`
    // gives nothing, the last content stays until the owner drops the view.
    watch(view, read, [view, form, actions](const std::optional<HostItem>& item) {
        if (item) {
            describe(view, *item, actions);
            replaceContent(*view, contentFor(form, *item, actions));
        }
    });
    addContextMenu(view, [read, actions](Menu& menu) {
        // Read again as the menu opens, so that its commands get the computer as it is now. If it
        // is gone, nothing is filled in.
        if (const std::optional<HostItem> item = read()) {
            fillHostMenu(menu, item->host, actions);
        }
    });
    return view;
}

} // namespace Cavuno

/*
 * Builds the controls that show a paired host's status and act on it. The helpers choose a
 * button's look by status or form, and the public functions add the focus key, the width or the
 * menu. Nothing here keeps state: a control shows the item it was made from, and its actions hold
 * copies of the host and the callbacks, since a click comes long after the caller's references may
 * have ended.
 */
#include "Cavuno/Views/Computers/HostControls.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Menu.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QLocale>

namespace Cavuno {

using namespace Style;
using namespace WimbraKit;
using Base::localized;

namespace {

constexpr Font buttonFont = Fonts::headline;
constexpr Font chipFont = Fonts::subheadline.medium();
// Side of the square button and least height of the wide one, so that both forms are equally tall.
constexpr int wellSide = 50;

constexpr ButtonLook wellLook{.surface = {.fill = Colors::wellFill, .radius = capsule, .followsContrast = true},
                              .hoveredFill = Colors::wash.opacity(0.2),
                              .pressedFill = Colors::wash.opacity(0.28),
                              .weight = QFont::DemiBold};

// There is no default case, so that a compiler can point out a status that is missing.
// `connecting` leaves the switch and takes the ink color.
Color dotFill(HostStatus status) {
    switch (status) {
    case HostStatus::home: return Colors::success;
    case HostStatus::remote: return Colors::apricot;
    case HostStatus::relay: return Colors::warning;
    case HostStatus::offline: return Colors::gray;
    case HostStatus::connecting: break;
    }
    return Colors::ink;
}

Button* bareConnectButton(const HostItem& item, const HostActions& actions) {
    // While a connection is being made, the same place offers to cancel it, with a loader beside
    // the title.
    if (item.status == HostStatus::connecting) {
        const std::string title = localized("Cancel");
        Stack* content = row({}, {new CavunoLoader({}, 28), text(title, {.font = buttonFont, .lines = 1})});
        return new Button(title, uncompressed(content), borderedLook, {18, 7}, actions.cancel);
    }
    // An offline host can still be dialled; its button is merely less prominent.
    const ButtonLook& look = item.status == HostStatus::offline ? borderedLook : CavunoPrimaryButtonStyle;
    // No display is named here; the entries of the host's menu do name one.
    const Action connect = [connect = actions.connect, host = item.host] { connect(host, std::nullopt); };
    return styledButton(look, localized("Connect"), connect, {.size = ControlSize::large, .font = buttonFont});
}

// The buttons come without an action, as `moreButton` gives them their menu.
Button* bareMoreButton(MoreButtonForm form) {
    const std::string title = localized("More");
    switch (form) {
    case MoreButtonForm::wide: {
        Button* wide = styledButton(wellLook, title, {}, {.size = ControlSize::large, .symbol = "ellipsis"});
        wide->setMinimumHeight(wellSide);
        return fillWidth(wide);
    }
    case MoreButtonForm::onImage:
        return symbolButton({.surface = chip(), .hoveredFill = Colors::chipFill, .pressedFill = Colors::wellFill},
                            title, "ellipsis", 44);
    case MoreButtonForm::well: break;
    }
    return symbolButton(wellLook, title, "ellipsis", wellSide);
}

} // namespace

QWidget* connectButton(const HostItem& item, const HostActions& actions, bool isCompact) {
    // Connect and Cancel share one key, so that the keyboard focus can stay in place when a change
    // of status swaps them. The host's ID keeps the keys of different hosts apart.
    Button* control = keepingFocus("connect " + item.host.id.text(), bareConnectButton(item, actions));
    // At accessibility text sizes the button takes the full width even where a compact one was
    // asked for.
    return isCompact && !usesAccessibilitySizes() ? control : fillWidth(control);
}

QWidget* moreButton(const HostItem& item, const HostActions& actions, MoreButtonForm form) {
    Button* control = keepingFocus("more " + item.host.id.text(), bareMoreButton(form));
    // The menu is filled by this function from the copied host, not from `item`.
    return control->withMenu([host = item.host, actions](Menu& menu) { fillHostMenu(menu, host, actions); });
}

void fillHostMenu(Menu& menu, const PairedHost& host, const HostActions& actions) {
    menu.addHeader(localized("Fingerprint {}", nodeFingerprint(host.nodeID)));
    // A host whose displays are unknown and one with an empty list are treated alike: neither gets
    // a submenu, which would have nothing to offer.
    if (host.displays && !host.displays->empty()) {
        Menu& displays = menu.addSubmenu(localized("Connect To"), "display.2");
        for (const CachedDisplay& display : *host.displays) {
            // The ID is copied for each entry, because `display` refers to an element of the
            // caller's host.
            displays.addItem(display.name, display.isMain == true ? "display" : "rectangle.on.rectangle",
                             [connect = actions.connect, host, id = display.id] { connect(host, id); });
        }
    }
    menu.addItem(localized("Rename…"), "pencil", [rename = actions.rename, host] { rename(host); });
    menu.addSeparator();
    menu.addDestructiveItem(localized("Unpair…"), "xmark", [unpair = actions.unpair, host] { unpair(host); });
}

QWidget* remoteAccessBadge(bool iconOnly) {
    const Surface outline{.radius = capsule, .border = Colors::secondary.opacity(0.5)};
    Stack* badge = row({.spacing = 3, .padding = {8, 2}, .surface = outline});
    badge->add(symbol("key.fill", {.size = 12, .color = Colors::secondary}));
    if (!iconOnly) {
        badge->add(secondaryText(localized("Remote Access"), Fonts::caption.semibold()));
    }
    return decorative(uncompressed(badge));
}

QWidget* statusDot(HostStatus status) {
    // With a capsule's radius, the square box of most statuses becomes a circle, and the wider one
    // of `connecting` a pill.
    const Surface surface{.fill = dotFill(status), .radius = capsule};
    const int side = scaled(18);
    if (status == HostStatus::connecting) {
        return decorative(box({28, side}, surface, new CavunoLoader(Appearance::dark, 20)));
    }
    // The other drawings are too dense to be made bolder at this size.
    const SymbolOptions options{.size = 12, .color = Colors::onAccent, .isBold = status == HostStatus::home};
    // Both namespaces opened above have a `symbol`: the inner one gives the status its symbol's
    // name, the outer one draws it.
    Symbol* glyph = Style::symbol(WimbraKit::symbol(status), options);
    return decorative(box({side, side}, surface, glyph));
}

QWidget* statusChip(HostStatus status) {
    Text* title = text(WimbraKit::label(status), {.font = chipFont, .lines = 1});
    // The dot sits closer to its end of the chip than the title does to the other, 6 against 10.
    return row({.spacing = 6, .padding = {6, 5, 10, 5}, .surface = chip()}, {statusDot(status), title});
}

QWidget* displayCountBadge(std::optional<int> count) {
    // One display, or an unknown number, needs no badge; 2 is the first count shown. Past this
    // line `count` holds a value.
    if (count.value_or(0) < 2) {
        return nullptr;
    }
    Stack* content = Style::label("display.2", QLocale().toString(*count).toStdString(), {.font = chipFont});
    // The minimum height below repeats the chip's own numbers: the dot's side of 18, scaled, and a
    // padding of 5 above and below, which makes 28 at normal size. A change to the dot or the chip
    // must be made there too.
    Stack* badge = row({.padding = {10, 5}, .surface = chip()}, {content});
    // As tall as the status chip across from it.
    badge->setMinimumHeight(scaled(18) + 10);
    return decorative(badge);
}

} // namespace Cavuno

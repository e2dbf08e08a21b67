/*
 * Builds the pages that follow a successful pairing, and the button bar that the pairing window
 * shares. The pieces keep no state: names come in as text, and what a button does comes in as an
 * action that is moved into it. Each page gives its message all the height that is left, which
 * holds the buttons at the bottom edge.
 */
#include "Cavuno/Views/Pairing/PairingSteps.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Presentation/ApprovedDeviceStatus.h"

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;

constexpr Color softFill = Colors::quaternary.opacity(0.5);

QWidget* closingButton(Action close) {
    return primaryButton(localized("host.done"), std::move(close), {.size = ControlSize::large})->asDefault();
}

// The disc of 72 inside a box of 92 leaves 20 over, a pale ring of 10 on each side when centred.
// It is marked as decoration because the heading below already says that the device has paired.
QWidget* checkMark() {
    Stack* disc = box({72, 72}, {.fill = Colors::adaptiveSuccess, .radius = capsule},
                      symbol("checkmark", {.size = 40, .color = Colors::white, .isBold = true}));
    return decorative(box({92, 92}, {.fill = Colors::sage.opacity(0.15), .radius = capsule}, disc));
}

// The symbol is looked up from a device record that holds nothing but the name, so the name alone
// decides which icon appears. The icon and both texts are combined into one item for
// accessibility.
QWidget* deviceCard(const std::string& name) {
    Symbol* icon = symbol(WimbraKit::symbol(WimbraKit::ApprovedDevice{.name = name}), {.size = 20});
    return combined(row({.spacing = 12, .padding = 12, .surface = {.fill = softFill, .radius = 14}},
                        {
                            box({40, 40}, {.fill = Colors::windowFill, .radius = 10}, icon),
                            column({.spacing = 2}, {text(name, {.font = Fonts::headline}),
                                                    secondaryText(localized("Paired just now"))}),
                        }));
}

// The word stands beside the dot, so the state does not depend on seeing its colour.
QWidget* connectedPill() {
    return row({.spacing = 6, .padding = {10, 5}, .surface = {.fill = Colors::sage.opacity(0.16), .radius = capsule}},
               {
                   dot(7, Colors::adaptiveSuccess),
                   text(localized("Connected"), {.font = Fonts::callout.semibold(), .color = Colors::adaptiveSuccess}),
               });
}

// Leaving the natural width out keeps a long text such as "Tap with two fingers" from claiming
// more of the row than its short neighbour "Tap".
QWidget* gestureCell(const std::string& gesture, const std::string& effect) {
    return ignoringNaturalWidth(
        combined(column({.spacing = 2, .padding = {12, 8}, .surface = {.fill = softFill, .radius = 10}},
                        {text(gesture, {.font = Fonts::body.semibold()}), secondaryText(effect)})));
}

QWidget* gestureGuide() {
    // Takes two finished cells, so a further gesture needs a partner or a row of its own.
    const auto pair = [](QWidget* left, QWidget* right) { return fillWidth(row({}, {left, right})); };
    return column(
        {}, {
                heading(text(localized("Here’s how to use it:"), {.font = Fonts::headline})),
                pair(gestureCell(localized("Tap"), localized("Click")),
                     gestureCell(localized("Tap with two fingers"), localized("Right-click"))),
                pair(gestureCell(localized("Rest, then move"), localized("Drag")),
                     gestureCell(localized("Slide two fingers"), localized("Scroll"))),
                pair(gestureCell(localized("Three fingers up"), localized("Mission Control")),
                     gestureCell(localized("Red button in the bar"), localized("Disconnect"))),
                secondaryText(
                    localized("The full guide is on your iPhone or iPad: tap “?” in the bar, or Settings › Gestures."),
                    Fonts::callout),
            });
}

} // namespace

// `hasTray` only picks the sentence under the card. It is a plain value, so the sentence stays as
// it was when the page was built.
QWidget* pairedStep(const std::string& deviceName, bool hasTray, Action pairAnother, Action close) {
    Stack* title = column({.spacing = 6, .align = Align::center},
                          {
                              heading(text(localized("{} paired", deviceName), {.font = Fonts::title.bold()})),
                              secondaryText(localized("All set. You can close this window.")),
                          });
    Stack* message = column(
        {.spacing = 16, .padding = 32, .align = Align::center, .justify = Align::center},
        {
            checkMark(),
            title,
            deviceCard(deviceName),
            padded({0, 8, 0, 0},
                   secondaryText(hasTray ? localized("Manage your devices from the Cavuno icon in the menu bar.")
                                         : localized("Manage your devices in Cavuno’s panel, which opens when you "
                                                     "start Cavuno again."))),
        });
    // Not a `footerBar()`: this row has no fill of its own and other padding, and its divider is
    // added by the column below.
    Stack* footer = row({.padding = {24, 16}},
                        {
                            spacer(),
                            button(localized("Pair Another"), std::move(pairAnother), {.size = ControlSize::large}),
                            closingButton(std::move(close)),
                        });
    return column({.spacing = 0}, {fillWidth(fillHeight(message)), divider(), footer});
}

// Unlike `pairedStep()`, the message is not centred, and it offers no second pairing; the one
// button is the way on.
QWidget* doneStep(const std::string& deviceName, Action close) {
    Stack* message =
        column({.spacing = 16, .padding = 32},
               {
                   connectedPill(),
                   heading(text(localized("{} is connected", deviceName), {.font = Fonts::largeTitle.bold()})),
                   fillWidth(gestureGuide()),
               });
    return column({.spacing = 0},
                  {fillWidth(fillHeight(message)), footerBar({spacer(), closingButton(std::move(close))})});
}

// The children are handed on at once and must not be stored, since the array behind an initializer
// list ends with the caller's expression. Callers place the gap themselves: a leading `spacer()`
// pushes the buttons to the right, and one in the middle sends them to both ends.
QWidget* footerBar(std::initializer_list<QWidget*> children) {
    return column({.spacing = 0, .surface = {.fill = Colors::tileFill}},
                  {divider(), row({.spacing = 12, .padding = {24, 14}}, children)});
}

} // namespace Cavuno

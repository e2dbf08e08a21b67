/*
 * Builds samples of the shared style, such as text, buttons, controls, icons and symbols, and
 * captures them in one scene. The functions each return one part as a widget, and the scene stacks
 * the parts into two windows. The alert and the menu open over the first window, so it has to live
 * until both are captured. The callbacks are empty and the state comes from fixed functions, so
 * the pictures don't depend on any model.
 */
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Menu.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "Gallery.h"

#include <QDir>
#include <QLineEdit>

namespace {

using namespace Cavuno::Style;

// The body text is a check in itself: it is long enough to wrap, and its tags, ampersand and %1
// should come out as typed.
QWidget* texts() {
    return column(
        {.spacing = 4},
        {
            text("Large title", {.font = Fonts::largeTitle.bold()}),
            text("Title 2", {.font = Fonts::title2.bold()}),
            text("Headline", {.font = Fonts::headline}),
            secondaryText(
                "Body text in the secondary colour wraps over as many lines as it needs, and shows <b>markup</b> & "
                "%1 just as they were written."),
            label("exclamationmark.triangle.fill", "A label with a symbol", {.color = Colors::danger}),
            text("ABCD-0123-EF45", {.font = Fonts::title2.monospaced(), .color = Colors::accent})->selectable(),
        });
}

// Called once for each of three sizes, so the same five buttons stand below each other for
// comparison. Continue is disabled by a condition that is always false, and the link button takes
// no size.
QWidget* buttons(ControlSize size) {
    return row({}, {
                       primaryButton("Pair a Device…", {}, {.size = size, .symbol = "plus"}),
                       button("Cancel", {}, {.size = size}),
                       destructiveButton("Unpair", {}, {.size = size}),
                       enabledWhen([] { return false; }, primaryButton("Continue", {}, {.size = size})),
                       linkButton("Review…", {}),
                   });
}

// The tabs and switches read their state from functions that return constants, so On stays on and
// Off stays off in the light and the dark picture.
QWidget* controls() {
    auto* bar = new ProgressBar(Colors::adaptiveSuccess);
    // Written as 2.0 because 2 / 3 would be an integer division and leave the bar empty.
    bar->setFraction(2.0 / 3);
    return column({.spacing = 14, .padding = 16, .surface = card(12)},
                  {
                      row({.spacing = 12},
                          {
                              segmentedControl(
                                  "Tabs", {"Share This Computer", "Connect"}, [] { return 0; }, [](int) {}),
                              spacer(),
                              toggleSwitch(
                                  "On", [] { return true; }, [](bool) {}),
                              toggleSwitch(
                                  "Off", [] { return false; }, [](bool) {}),
                          }),
                      divider(),
                      row({.spacing = 12},
                          {new CavunoLoader({}, 56), spinner(), bar, symbolButton(plainLook, "More", "ellipsis", 28)}),
                      textField("Link", "cavuno://pair?…"),
                  });
}

// Puts the icons in a first row and below them the symbols found in the resources, so a symbol
// added there shows up without a change here.
QWidget* artwork() {
    Stack* rows = column({.spacing = 12});
    Stack* icons = row({.spacing = 12}, {applicationIcon(96), applicationIcon(40), applicationIcon(16)});
    for (const char* name : {"Logo", "MenuBarIcon", "MenuBarIconSharing", "MenuBarIconAttention"}) {
        auto* picture = new QLabel;
        picture->setPixmap(icon(name).pixmap(22));
        icons->add(picture);
    }
    rows->add(icons);

    const QStringList names = QDir(QStringLiteral(":/symbols")).entryList();
    // mid stops at the end of the list, so the last line may be short: 7 names make lines of 3, 3
    // and 1.
    for (qsizetype first = 0; first < names.size(); first += 3) {
        Stack* line = row({});
        for (const QString& name : names.mid(first, 3)) {
            // The name is both the symbol and its caption. The fixed width keeps the columns
            // aligned from line to line.
            line->add(fixedWidth(230, label(name.toStdString(), name.toStdString())));
        }
        rows->add(line);
    }
    return rows;
}

const Gallery::Scene scene("style", [](Gallery::Studio& studio) {
    Window sampler;
    sampler.setFittedContent(
        column({.spacing = 16, .padding = 20}, {texts(), buttons(ControlSize::large), buttons(ControlSize::regular),
                                                buttons(ControlSize::small), controls()}),
        620);
    studio.stage.show(sampler);
    // Tab moves the keyboard focus to a control, so the picture also shows how focus is drawn. The
    // window has to be on show before it can take the key.
    studio.stage.press(Qt::Key_Tab);
    studio.capture("controls", sampler);

    Window pictures;
    pictures.setFittedContent(padded(20, artwork()), 760);
    studio.capture("artwork", pictures);

    Alert::show(&sampler, {.title = "Forget Mara’s tablet?",
                           .message = "You’ll need to pair it again to use this computer from it.",
                           .buttons = {Alert::cancel(), {"Forget", Alert::Role::destructive}}});
    studio.captureFrontmost("alert");
    // Closed so that the menu is the frontmost window when its turn comes. The capture above
    // throws if nothing is open, so there is a window to close.
    Testing::ViewStage::frontmost()->close();

    Menu::open(&sampler, {}, [](Menu& menu) {
        menu.addHeader("A header");
        menu.addSubmenu("Connect To", "display.2").addItem("Left", "display", [] {});
        // Makes one item active without a mouse, so that its highlight is in the picture.
        menu.setActiveAction(menu.addItem("Rename…", "pencil", [] {}));
        menu.addSeparator();
        menu.addDestructiveItem("Unpair…", "xmark", [] {});
    });
    studio.captureFrontmost("menu");
});

} // namespace

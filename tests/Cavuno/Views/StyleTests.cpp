// Lets the tests read how much the pixmap cache holds.
#define Q_TEST_QPIXMAPCACHE

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "support/Views/Inspection.h"
#include "support/Views/ViewStage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>
#include <qtestmouse.h>
#include <qtestsystem.h>

namespace Cavuno::Style {
namespace {

using namespace Testing;
using Names = std::vector<std::string>;

// Members are destroyed in reverse order, so the window goes first, while the stage and the list
// that its buttons' actions write into still exist. Keep it declared last.
class Styled : public testing::Test {
protected:
    // A window 300 wide with 10 of padding on each side leaves 280 for the children, which is the
    // width the stretching tests expect.
    void show(std::initializer_list<QWidget*> children) {
        window.setFittedContent(column({.padding = 10}, children), 300);
        stage.show(window);
    }

    // The action holds its own copy of the name but only a pointer to the fixture, so it may
    // outlive this call but not the test.
    Action record(std::string name) {
        return [this, name] { pressed.push_back(name); };
    }

    // The whole window is grabbed rather than the widget, so a point may lie outside the widget's
    // own bounds, as a focus ring does. The mapped point is used as a pixel index, which holds
    // only while one logical pixel is one image pixel.
    QColor colorAt(QWidget* widget, QPoint point) {
        return window.grab().toImage().pixelColor(widget->mapTo(&window, point));
    }

    ManualExecutor executor;
    ViewStage stage{executor};
    Names pressed;
    Window window;
};

// The name combines a tag, an ampersand, an argument placeholder and Qt's modified marker for
// window titles, each of which some part of Qt would replace or swallow.
TEST_F(Styled, NoTextIsReadAsMarkupOrAMnemonic) {
    const std::string name = "<b>x</b> & %1 [*]";
    Text* words = text(name);
    show({words, button(name, {}), segmentedControl("Tabs", {name}, [] { return 0; }, [](int) {})});
    window.setTitle(name);

    EXPECT_EQ(spokenNames(window), (Names{name, name, "Tabs", name}));
    // Read as markup, the text would lose its tags and could be narrower than the plain string.
    EXPECT_GE(words->width(), words->fontMetrics().horizontalAdvance(toQString(name)));
    // The title is read from the native window because QWidget::windowTitle() returns the string
    // as it was set, before Qt replaces the marker.
    EXPECT_EQ(window.windowHandle()->title(), toQString(name));
}

TEST_F(Styled, AFittedWindowGrowsWithItsTextUpToTheLineLimit) {
    Text* limited = text("short", {.lines = 2});
    Text* unlimited = text("short");
    show({row({}, {limited, button("Fixed", {})}), unlimited});
    // Measured while the text is still one short line. The expected heights below are multiples of
    // it.
    const int oneLine = unlimited->height();

    // A run without spaces can only wrap inside the word, so this also shows that an overlong word
    // does not push the window wider than 300.
    limited->set(std::string(500, 'W'));
    unlimited->set(std::string(500, 'W'));
    stage.settle();
    EXPECT_EQ(limited->height(), 2 * oneLine);
    EXPECT_GT(unlimited->height(), 10 * oneLine);
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(layoutFaults(window), Names{});

    // Squeezes the row, whose text now needs two lines, to the height of one, so that
    // layoutFaults() has something to report.
    window.findChild<QPushButton*>()->parentWidget()->setFixedHeight(oneLine);
    stage.settle();
    EXPECT_NE(layoutFaults(window), Names{}) << "the gallery's check must be able to fail";
}

TEST_F(Styled, AStackWidensAndNarrowsAsSomethingDeepInsideItComesToFillTheWidthAndStops) {
    // Each stack keeps whether it expands until something inside it changes.
    Text* words = text("Studio");
    Text* wide = fillWidth(text("Wide"));
    // The hidden text is set to fill the width, yet must not count: the stacks around it keep
    // their natural width until it is present.
    setPresent(wide, false);
    Stack* outer = column({}, {row({}, {column({}, {words, wide})})});
    show({outer});
    const int natural = outer->width();
    // If the natural width were already near 280, the comparisons below would prove nothing.
    ASSERT_LT(natural, 150);

    fillWidth(words);
    stage.settle();
    EXPECT_EQ(outer->width(), 280);

    // Takes the wish to fill the width away again and leaves the vertical policy as it was. The
    // change has to reach the outer stack through two others.
    words->setSizePolicy(QSizePolicy::Preferred, words->sizePolicy().verticalPolicy());
    stage.settle();
    EXPECT_EQ(outer->width(), natural);

    setPresent(wide, true);
    stage.settle();
    EXPECT_EQ(outer->width(), 280);
    setPresent(wide, false);
    stage.settle();
    EXPECT_EQ(outer->width(), natural);
}

TEST_F(Styled, ThePrimaryButtonShowsPressAndKeyboardFocusAndIgnoresItsCorners) {
    Button* pill = primaryButton("Go", record("go"), {.size = ControlSize::large});
    show({pill});
    // Six pixels in from the left edge is the button's fill, clear of its label. The ring point
    // lies three pixels above the top edge, where the window's background shows until the button
    // has keyboard focus.
    const QPoint padding(6, pill->height() / 2);
    const QPoint ring(pill->width() / 2, -3);
    EXPECT_EQ(colorAt(pill, padding), QColor(0xFF8A5C));
    EXPECT_EQ(colorAt(pill, ring), QColor(0xF7F3EE));

    // This click lands in the rounded-off corner, inside the widget's rectangle but outside the
    // pill. Only the later press and release may count, hence a single "go".
    QTest::mouseClick(pill, Qt::LeftButton, {}, {1, 1});
    QTest::mousePress(pill, Qt::LeftButton, {}, padding);
    EXPECT_EQ(colorAt(pill, padding), QColor(0xE8764A));
    QTest::mouseRelease(pill, Qt::LeftButton, {}, padding);
    EXPECT_EQ(pressed, Names{"go"});

    stage.press(Qt::Key_Tab);
    EXPECT_EQ(colorAt(pill, ring), QColor(0xB4532A));
}

// Both dots use the same adaptive colour. The pinned one shows the dark variant from the start,
// and the other must arrive at that same value once the desktop changes, without being rebuilt by
// the test.
TEST_F(Styled, AnOpenWindowFollowsTheDesktopIntoTheDark) {
    Stack* swatch = dot(20, Colors::adaptiveSuccess);
    Stack* pinned = alwaysDark(dot(20, Colors::adaptiveSuccess));
    show({swatch, pinned});
    EXPECT_EQ(colorAt(swatch, {10, 10}), QColor(0x2E7656));
    EXPECT_EQ(colorAt(pinned, {10, 10}), QColor(0x4FB389));

    stage.desktop.current = {.prefersDark = true};
    stage.settle();
    EXPECT_EQ(colorAt(swatch, {10, 10}), QColor(0x4FB389));
    // The point (1, 1) lies within the padding of 10, so it reads the window's own background.
    EXPECT_EQ(colorAt(&window, {1, 1}), QColor(0x14161F));
}

TEST_F(Styled, ReturnPressesTheFocusedButtonOrElseTheDefault) {
    show({button("Allow", record("allow"))->ignoringReturn(), button("Cancel", record("cancel"))->asCancel(),
          primaryButton("Deny", record("deny"))->asDefault()});
    // With nothing focused, Space does nothing, Return presses Deny and Escape presses Cancel. Tab
    // then focuses Allow, which leaves Return to the default, so Deny is pressed again, while
    // Space presses Allow. After the next Tab, Return presses the focused Cancel instead of the
    // default.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Space,
                              Qt::Key_Tab, Qt::Key_Return}) {
        stage.press(key);
    }
    EXPECT_EQ(pressed, (Names{"deny", "cancel", "deny", "allow", "cancel"}));
}

TEST_F(Styled, ARebuiltViewKeepsItsPlaceInTheTabOrderAndItsFocus) {
    Base::Observed<std::string> title{"one"};
    const auto build = [this](const std::string& each) { return keepingFocus("key", button(each, record(each))); };
    show({following([&] { return title.get(); }, build), button("last", record("last"))});
    // Rebuilt before anything has focus. Qt puts a new widget at the end of the tab order, so
    // without a correction the first Tab would reach "last".
    title = "two";
    stage.settle();
    stage.press(Qt::Key_Tab);
    stage.press(Qt::Key_Space);
    // This time the button being replaced has the focus. The next Space comes without a Tab, so
    // "three" is recorded only if the new button took the focus over.
    title = "three";
    stage.settle();
    stage.press(Qt::Key_Space);
    EXPECT_EQ(pressed, (Names{"two", "three"}));
    EXPECT_EQ(spokenNames(window), (Names{"three", "last"}));
}

TEST_F(Styled, ASwitchSpringsBackWhenItsModelRefuses) {
    Base::Observed<bool> isOn;
    bool accepts = false;
    // While accepts is false, the setter stores false whatever was wanted, so the switch has to
    // return to its model's value after being pressed.
    show({toggleSwitch("Share", [&] { return isOn.get(); }, [&](bool wanted) { isOn = accepts && wanted; })});
    perform(window, "Share");
    EXPECT_FALSE(findElement(window, "Share")->state().checked);

    accepts = true;
    perform(window, "Share");
    EXPECT_TRUE(isOn.get());
    // The model changes without the switch being touched, and the switch has to follow.
    isOn = false;
    stage.settle();
    EXPECT_FALSE(findElement(window, "Share")->state().checked);
}

// A heading or combined view is read as one element, its parts joined by commas. The loader
// contributes "Loading", while the symbol and the decorative time contribute nothing.
TEST_F(Styled, AssistiveTechnologyHearsCombinedViewsOnceAndDecorationsNever) {
    show({heading(row({}, {text("Nearby"), new CavunoLoader({}, 28)})), decorative(text("3:00")),
          combined(column({}, {symbol("wifi"), text("Studio"), text("Not paired")}))});
    EXPECT_EQ(spokenNames(window), (Names{"Nearby, Loading", "Studio, Not paired"}));
    EXPECT_EQ(findElement(window, "Nearby*")->role(), QAccessible::Heading);
}

// Paint events are counted over real time. At thirty frames a second, 200 ms has room for about
// six, so asking for two leaves slack for a slow machine.
TEST_F(Styled, ALoaderDrawsNothingWhileItsWindowIsCoveredAndGoesOnOnceItShows) {
    auto* loader = new CavunoLoader({}, 28);
    show({loader});
    int paintings = 0;
    onEvent(loader, QEvent::Paint, loader, [&] { ++paintings; });
    // Frames come thirty times a second, on the toolkit's own clock.
    const auto paintsWhileWaiting = [&] {
        const int before = paintings;
        QTest::qWait(200);
        stage.settle();
        return paintings - before;
    };
    EXPECT_GE(paintsWhileWaiting(), 2);

    stage.coveredWindows.covered = {window.winId()};
    paintsWhileWaiting(); // the frame that was due
    EXPECT_EQ(paintsWhileWaiting(), 0);

    stage.coveredWindows.covered = std::set<std::uintptr_t>{};
    stage.settle();
    EXPECT_GE(paintsWhileWaiting(), 2);
}

TEST_F(Styled, ADestructiveAlertNeedsADeliberateChoice) {
    show({});
    const Alert::Content content{.title = "Forget?",
                                 .buttons = {Alert::cancel(), {"Forget", Alert::Role::destructive, record("forget")}}};
    Alert::show(&window, content);
    stage.settle();
    // The check before each key shows that Return and Space leave the alert open. Escape then
    // closes it without running the destructive action.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        ASSERT_TRUE(ViewStage::frontmost());
        stage.press(key);
    }
    EXPECT_FALSE(ViewStage::frontmost());
    EXPECT_EQ(pressed, Names{});

    perform(*Alert::show(&window, content), "Forget");
    EXPECT_EQ(pressed, Names{"forget"});
}

TEST_F(Styled, AChildThatWentAfterAScreenReaderCountedIsNothing) {
    // The accessibility bus passes on any index that a screen reader asks for, unchecked.
    Stack* content = column({}, {text("Tall")});
    content->setMinimumHeight(600);
    QWidget* area = scrolling(content);
    window.setContent(area);
    window.resize(200, 100);
    stage.show(window);
    // Fetched once and kept across the change, as a screen reader would keep it. The index 1 was
    // valid when the count was 2 and must give null after the scroll bar has gone.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(area);
    ASSERT_EQ(element->childCount(), 2) << "the view and its scroll bar";

    content->setMinimumHeight(0);
    stage.settle();
    EXPECT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(1), nullptr);
    EXPECT_EQ(element->role(), QAccessible::Client);

    // An index equal to the count is the first one past the end.
    for (QWidget* control : std::initializer_list<QWidget*>{textField("Name", ""), button("Go", {}), text("Words")}) {
        QAccessibleInterface* other = QAccessible::queryAccessibleInterface(control);
        EXPECT_EQ(other->child(other->childCount()), nullptr) << control->metaObject()->className();
    }
}

TEST_F(Styled, QtsOwnElementsAnswerNothingPastTheirLastChildEither) {
    // A list of lines whose scroll bar goes, as the pressure test's can, and the other kinds the windows use.
    auto* lines = new QPlainTextEdit(QString(40, '\n'));
    auto* menu = new QMenu(&window);
    menu->addAction("One");
    window.setContent(
        column({}, {lines, new QCheckBox("Check"), new QRadioButton("Radio"), new QProgressBar, new QLabel("Label")}));
    window.resize(200, 300);
    stage.show(window);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lines);
    ASSERT_TRUE(lines->verticalScrollBar()->isVisible());
    const int counted = list->childCount();
    lines->clear();
    stage.settle();
    ASSERT_FALSE(lines->verticalScrollBar()->isVisible());
    // Its scroll bars stay children while hidden, so a count taken before still holds.
    EXPECT_EQ(list->childCount(), counted);
    EXPECT_EQ(list->child(counted), nullptr);

    // The search is recursive, so it also takes in the inner widgets Qt creates, such as viewports
    // and scroll bars.
    QWidgetList widgets = window.findChildren<QWidget*>();
    widgets.append(menu);
    for (QWidget* widget : widgets) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        if (element) {
            EXPECT_EQ(element->child(element->childCount()), nullptr) << widget->metaObject()->className();
        }
    }
}

TEST_F(Styled, ATrayIconThatChangesItsPictureAgainAndAgainKeepsNoMorePixels) {
    // Painted as a tray paints its icon, which keeps what it painted in the pixmap cache.
    const auto show = [](const char* name) {
        QImage tray(22, 22, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tray);
        // A new QIcon each time, as when a tray's picture is replaced. A cache entry tied to the
        // icon object would never be found again, and entries would pile up.
        const QIcon shown = icon(name);
        // A failed assertion returns from this lambda only, and the test carries on.
        ASSERT_FALSE(shown.isNull()) << name;
        shown.paint(&painter, tray.rect());
    };
    // Both calls fill the cache before the baseline is read, so first-time entries are not taken
    // for growth.
    show("MenuBarIconAttention");
    show("MenuBarIcon");
    const int cached = QPixmapCache::totalUsed();
    // What the cache holds is counted in whole megabytes, about a thousand icons of that size.
    for (int session = 0; session < 1000; ++session) {
        show("MenuBarIconSharing");
        show("MenuBarIcon");
    }
    EXPECT_EQ(QPixmapCache::totalUsed(), cached) << "MB in the pixmap cache";
}

} // namespace
} // namespace Cavuno::Style

/*
 * Drives the update panel and the update window as a user would, by key presses and by performing
 * elements found by name, then checks which callbacks ran, what is shown and where the panel
 * stands. The panel tests share a fixture whose callbacks only append a name to a list, so a panel
 * stays up after a choice unless the presenter is told to hide it. Input is followed by settling
 * the stage, and fades run on a manual clock that a test moves on itself. The last test works on
 * the window instead, through the UpdateUI it displays.
 */
#include "Cavuno/Views/Updates/UpdatePanelPresenter.h"
#include "Cavuno/Views/Updates/UpdateWindow.h"
#include "support/FakeFloatingWindows.h"
#include "support/FakeShell.h"
#include "support/Views/Inspection.h"
#include "support/Views/ViewStage.h"

#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace Testing;
using Names = std::vector<std::string>;
using Update = UpdatePanelNotice::Update;

// The presenter keeps to the fake desktop it is given, so the desktop is declared before it and
// outlives it.
class UpdatePanels : public testing::Test {
protected:
    UpdatePanels() {
        // Set before a test shows its first panel. A fade still takes time under this setting, as
        // DoNothingMoreWhileTheyFade relies on.
        stage.desktop.current = {.reducesMotion = true};
        stage.settle();
    }

    void show(const UpdatePanelNotice& notice) {
        const auto record = [this](const char* name) { return [this, name] { performed.emplace_back(name); }; };
        // The callbacks are matched by position, so this order has to follow that of the
        // presenter's actions.
        presenter.show(notice, {record("install"), record("remind"), record("skip"), record("notes"), record("close")});
        stage.settle();
    }

    // Key presses need the panel to be the active window, which show() alone does not arrange.
    // Tests that only perform elements by name do without it.
    void showAndFocus(const UpdatePanelNotice& notice) {
        show(notice);
        stage.show(panel());
    }

    void click(std::string_view name) {
        perform(panel(), name);
        stage.settle();
    }

    void press(std::initializer_list<Qt::Key> keys) {
        for (const Qt::Key key : keys) {
            stage.press(key);
        }
    }

    // There is a panel to dereference only after show().
    QWidget& panel() { return *presenter.panel(); }

    ManualExecutor executor;
    ViewStage stage{executor};
    FakeFloatingWindows desktop;
    UpdatePanelPresenter presenter{desktop};
    Names performed;
    const Update ordinary{"1.5.0", "1.4.2", false, true, "• Faster\n• Sharper", "https://example.com"};
};

TEST_F(UpdatePanels, WorkByKeyboard) {
    using enum Qt::Key;
    showAndFocus({ordinary});
    press({Key_Return});
    // Past "See what's new" and "Install" to the chevron, which gets the focus back after each choice.
    press({Key_Tab, Key_Tab, Key_Tab, Key_Space, Key_Return});
    // Up from the first entry wraps round to the last, "notes".
    press({Key_Space, Key_Up, Key_Return});
    // Return opens the menu too. Up goes to the last entry, Down wraps to the first and Down again
    // reaches the second, "skip".
    press({Key_Return, Key_Up, Key_Down, Key_Down, Key_Return});
    // Escape closes just the menu here. With no menu open, the next Escape closes the panel.
    press({Key_Space, Key_Escape});
    EXPECT_EQ(performed, (Names{"install", "remind", "notes", "skip"}));
    EXPECT_FALSE(findElement(panel(), "Skip this version"));
    press({Key_Escape});
    EXPECT_EQ(performed.back(), "close");

    performed.clear();
    showAndFocus({UpdatePanelNotice::WhatsNew{"1.5.0", {}}});
    press({Key_Return, Key_Escape});
    EXPECT_EQ(performed, (Names{"close", "close"}));
}

TEST_F(UpdatePanels, GrowDownwardToHoldTheirMenu) {
    const std::pair<Update, int> allowances[] = {
        {ordinary, 105},
        {{"2", "1", false, true}, 64},
        {{"2", "1", false, false, "Notes"}, 73},
        {{"2", "1", true, false, "Notes"}, 32},
    };
    desktop.hasCompositor = false;
    for (const auto& [update, allowance] : allowances) {
        show({update});
        const QRect closed = panel().geometry();
        click("More options");
        // Only the bottom edge may move, by 105 for the ordinary update, so the panel does not
        // jump under the pointer.
        EXPECT_EQ(panel().geometry(), closed.adjusted(0, 0, 0, allowance));
        // Without a compositor the panel is cut to shape by a mask, which has to grow with it and
        // stay 24 pixels inside each edge.
        EXPECT_EQ(panel().mask().boundingRect(), panel().rect().adjusted(24, 24, -24, -24));
        // While the menu is open, this closes the menu and not the panel, so "close" is never
        // recorded.
        click("Close");
        EXPECT_EQ(panel().geometry(), closed);
    }
    EXPECT_EQ(performed, Names());
}

TEST_F(UpdatePanels, OfferOnlyWhatApplies) {
    const std::string title = "Version 2 is available";
    const std::string warning = "This is an important update. Install it as soon as you can.";
    show({Update{"2", "1", true}});
    EXPECT_EQ(spokenNames(panel()), (Names{title, title, warning, "You have 1", "Install", "Close"}));

    show({Update{"2", "1", true, false, "• Faster\n• Sharper"}});
    EXPECT_TRUE(findElement(panel(), "Faster"));
    click("More options");
    EXPECT_FALSE(findElement(panel(), "Remind me tomorrow"));
    // This update has no address for its notes, so they unfold inside the panel and the "notes"
    // callback is not run, unlike for the ordinary update.
    click("Release notes");
    EXPECT_TRUE(findElement(panel(), "• Faster\n• Sharper"));
    EXPECT_EQ(layoutFaults(panel()), Names());
    click("Show less");
    EXPECT_TRUE(findElement(panel(), "Faster"));
    EXPECT_EQ(performed, Names());

    show({Update{"2", "1", false, true, "One line"}});
    EXPECT_FALSE(findElement(panel(), "See what's new"));
}

TEST_F(UpdatePanels, KeepToTheMainWindowUntilItCloses) {
    const QPoint offset(8, -12);
    Style::Window main;
    main.setObjectName("main");
    main.setGeometry(20, 100, 600, 400);
    stage.show(main);
    show({ordinary});
    // A window at (20, 100) and 600 wide has its top right at (619, 100), since QRect counts the
    // last pixel inside, so the panel's belongs at (627, 88).
    EXPECT_EQ(panel().geometry().topRight(), main.geometry().topRight() + offset);
    main.move(60, 140);
    stage.settle();
    EXPECT_EQ(panel().geometry().topRight(), main.geometry().topRight() + offset);

    main.close();
    // Showing the main window again does not win the panel back: it stays in the corner of the
    // screen while the window moves.
    stage.show(main);
    main.move(0, 0);
    stage.settle();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().geometry().topRight(), main.screen()->availableGeometry().topRight() + offset);
}

TEST_F(UpdatePanels, DoNothingMoreWhileTheyFade) {
    show({ordinary});
    const QPointer<QWidget> fading = &panel();
    presenter.hide(true);
    // A second call during the fade must do no harm. The notice is gone at once, while the widget
    // lives on until the fade ends.
    presenter.hide(true);
    EXPECT_FALSE(presenter.notice());
    ASSERT_TRUE(fading && fading->isVisible());
    perform(*fading, "Install");
    EXPECT_EQ(performed, Names());
    executor.advance(200ms);
    // QPointer becomes null when its widget is destroyed, so this shows that the panel was deleted
    // and not merely hidden.
    EXPECT_FALSE(fading);
}

struct Unheard : UpdateUI::Delegate {
    void willPresentUpdate(bool, const UpdateItem&) override {}
    void updateSessionWillFinish() override {}
};

TEST_F(UpdatePanels, TheWindowAnswersForTheUser) {
    Unheard delegate;
    UpdateUI ui(delegate);
    FakeShell shell;
    UpdateWindow window(ui, "1.0", shell);
    std::vector<UpdateChoice> choices;
    // Each offer brings its own reply callback. Return answers install if the update can be
    // installed and dismiss if it cannot.
    const auto offer = [&](bool canInstall) {
        ui.showUpdateFound({{.version = "2.0"}, canInstall}, true, [&](UpdateChoice made) { choices.push_back(made); });
        stage.settle();
    };

    ui.showUserInitiatedCheck([&] { performed.emplace_back("cancel"); });
    offer(true);
    press({Qt::Key_Return});
    offer(false);
    press({Qt::Key_Return});
    offer(true);
    perform(window, "Skip this version");
    EXPECT_EQ(choices, (std::vector{UpdateChoice::install, UpdateChoice::dismiss, UpdateChoice::skip}));

    // Sets the page directly, without a real download. Escape then runs the cancel callback handed
    // over with the check at the start, and the window hides.
    ui.page.set(UpdateUI::Downloading{"2.0"});
    stage.settle();
    press({Qt::Key_Escape});
    EXPECT_EQ(performed, Names{"cancel"});
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace Cavuno

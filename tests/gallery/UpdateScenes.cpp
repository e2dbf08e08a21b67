/*
 * Stages the floating update panel and the update window. playPanels gives one presenter a series
 * of notices and captures the panel it has after each step, while playWindow keeps one window and
 * sets page after page on the UpdateUI behind it. The pages and notices are plain values, so no
 * update has to be fetched or installed.
 */
#include "Cavuno/Views/Updates/UpdatePanelPresenter.h"
#include "Cavuno/Views/Updates/UpdateWindow.h"
#include "Gallery.h"
#include "support/FakeFloatingWindows.h"
#include "support/FakeShell.h"
#include "support/Views/Inspection.h"

namespace {

using namespace Cavuno;

const std::string notes = "• Sharper text on still screens, and a picture that recovers sooner after the network has "
                          "dropped out for a moment\n• Sound follows a change of speakers\n• Fixes & polish";

void playPanels(Gallery::Studio& studio) {
    Testing::FakeFloatingWindows desktop;
    UpdatePanelPresenter presenter(desktop);
    // Asks the presenter for its panel on every call, because a new notice may have put another in
    // place of the last.
    const auto capture = [&](const std::string& name) { studio.capture(name, *presenter.panel()); };
    UpdatePanelNotice::Update update{"1.5.0", "1.4.2", false, true, notes, "https://example.com/notes"};

    presenter.show({update}, {});
    capture("available");
    // What this opens is captured through the panel, not as a frontmost window, so it has to be
    // drawn inside the panel.
    Testing::perform(*presenter.panel(), "More options");
    capture("menu");
    Testing::perform(*presenter.panel(), "See what's new");
    capture("expanded-menu");

    presenter.show({UpdatePanelNotice::Update{.version = "1.5.1", .currentVersion = "1.4.2", .critical = true}}, {});
    capture("critical");

    presenter.show({UpdatePanelNotice::WhatsNew{"1.5.0",
                                                {"Sharper text on still screens, and a picture that recovers sooner",
                                                 "Sound follows a change of speakers", "Fixes & <polish>"}}},
                   {});
    capture("whats-new");

    // Changed before show, so the notice is presented with no compositor from the start.
    desktop.hasCompositor = false;
    presenter.show({update}, {});
    // The first panel was settled by its capture before a control was pressed. This one has no
    // picture before its menu opens, so it is settled here.
    studio.stage.settle();
    Testing::perform(*presenter.panel(), "More options");
    capture("without-compositor");
}

// UpdateUI wants a delegate, but the scene sets the pages itself and has nothing to do on these
// calls.
struct Unheard : UpdateUI::Delegate {
    void willPresentUpdate(bool, const UpdateItem&) override {}
    void updateSessionWillFinish() override {}
};

void playWindow(Gallery::Studio& studio) {
    Unheard delegate;
    UpdateUI ui(delegate);
    Testing::FakeShell shell;
    UpdateWindow window(ui, "1.4.2", shell);
    // Progress is held by the UpdateUI and not by the page values, so it is set apart from them.
    ui.progress = 0.4;

    const UpdateItem item{.version = "1.5.0", .description = notes, .releaseNotesURL = "https://example.com/notes"};
    const std::pair<const char*, UpdateUI::Page> pages[] = {
        {"checking", UpdateUI::Checking{}},
        {"up-to-date", UpdateUI::UpToDate{}},
        {"found", UpdateUI::Found{item}},
        {"found-packaged", UpdateUI::Found{{.version = "1.5.1", .critical = true}, false}},
        {"downloading", UpdateUI::Downloading{"1.5.0"}},
        {"installing", UpdateUI::Installing{}},
        {"failed", UpdateUI::Failed{"The update wasn’t installed", "The download is damaged or has been altered"}},
    };
    for (const auto& [name, page] : pages) {
        ui.page.set(page);
        studio.capture(name, window);
    }
}

const Gallery::Scene panels("update-panel", playPanels);
// The same play at one and a half times the text size. The scene's name is part of the file names
// and keeps the two sets apart.
const Gallery::Scene largePanels("update-panel-large-text", playPanels, 1.5);
const Gallery::Scene window("update-window", playWindow);

} // namespace

/*
 * Fills the main window with a toolbar and the page of the current tab. The tab setting is the
 * shared state: the toolbar's picker and `openLink` write it, and the page follows it. A pairing
 * link also passes through `openedLink_`, which the connect page is given when it is built.
 */
#include "Cavuno/Views/Shell/MainWindow.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "Cavuno/Views/Sharing/ShareView.h"
#include "Cavuno/Views/Shell/MainTab.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Controls.h"
#include "WimbraKit/Pairing/PairingInvite.h"

namespace Cavuno {

using namespace Style;
using Base::localized;

MainWindow::MainWindow(const ShellContext& context, Viewer& viewer, SessionWindows& sessionWindows)
    : context_(context) {
    // This can run again after the constructor has returned, so the viewer and the session
    // windows, captured by reference, must outlive the page.
    const auto buildPage = [this, &viewer, &sessionWindows](MainTab tab) {
        QWidget* page =
            tab == MainTab::share ? shareView(context_) : new HostsView(viewer, sessionWindows, openedLink_);
        return fillWidth(fillHeight(page));
    };
    page_ = fillWidth(fillHeight(following([this] { return context_.mainTab.get(); }, buildPage)));
    setContent(column({.spacing = 0}, {toolbar(viewer), page_}));
    setTitle("Cavuno");
    setMinimumSize(600, 420);
    resize(720, 560);
    new ViewerWindowTracker(*this, viewer, true);
}

MainWindow::~MainWindow() {
    delete page_; // It refers to `openedLink_`, which goes before the window's children would.
}

void MainWindow::openLink(const std::string& url) {
    if (WimbraKit::PairingInvite::isPairLink(url)) {
        // Setting the tab also stores it, so a link changes the tab that the next run starts with,
        // too.
        context_.mainTab.set(MainTab::connect);
        openedLink_ = url;
    }
}

QWidget* MainWindow::toolbar(Viewer& viewer) {
    MainTabSetting& tab = context_.mainTab;
    // The picker's index is cast to and from `MainTab`, so the labels must keep the order of the
    // enum: 0 is share and 1 is connect.
    QWidget* picker = segmentedControl(
        "Cavuno", {localized("Share This Computer"), localized("Connect")},
        [&tab] { return static_cast<int>(tab.get()); }, [&tab](int index) { tab.set(MainTab{index}); });
    QWidget* add = visibleWhen([&tab] { return tab.get() == MainTab::connect; }, HostsView::addButton(viewer));

    // Two equally wide sides keep the picker in the middle, with or without the button.
    return fillWidth(row({.padding = {20, 12}}, {
                                                    ignoringNaturalWidth(row({}, {spacer()})),
                                                    uncompressed(picker),
                                                    ignoringNaturalWidth(row({}, {spacer(), add})),
                                                }));
}

} // namespace Cavuno

#pragma once

#include "Cavuno/Views/Computers/AddComputerSheet.h"
#include "Cavuno/Views/Computers/HostControls.h"
#include "WimbraKit/Presentation/HostLayout.h"

#include <map>

namespace Cavuno {

class ClientModel;
class SessionWindows;

/// The main window's Connect tab: the paired computers in the form that suits its width, then those found on the local
/// network. It starts connections, and presents the sheet and the alerts that go with the list. Main thread only.
///
/// The window puts `addButton` into its toolbar while this tab is chosen.
class HostsView : public Style::Stack {
public:
    static constexpr int tileMin = 280;

    /// All three outlive the view. A link put into `openedLink` opens the add-computer sheet, which takes it out.
    HostsView(Viewer& viewer, SessionWindows& sessionWindows, OpenedLink& openedLink);
    ~HostsView() override;

    /// "Add…".
    [[nodiscard]] static QWidget* addButton(Viewer& viewer);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Which computer goes where. What each of them shows is followed by its own view.
    struct Arrangement {
        std::vector<Base::UUID> hostIDs;
        WimbraKit::HostLayout form;
        int columns;
        /// Until the stored list is read, an empty one does not mean that there are none.
        bool isListRead;

        bool operator==(const Arrangement&) const = default;
    };

    [[nodiscard]] Arrangement arrangement() const;
    [[nodiscard]] std::optional<WimbraKit::HostItem> item(const Base::UUID& hostID) const;
    [[nodiscard]] QWidget* makeList(const Arrangement& arrangement);
    [[nodiscard]] HostActions actions();

    void connectTo(const WimbraKit::PairedHost& host, std::optional<std::uint32_t> display);
    void askForDisplay(const WimbraKit::PairedHost& host);
    void askForName(const WimbraKit::PairedHost& host);
    void askToUnpair(const WimbraKit::PairedHost& host);
    void presentAddSheet(bool isWanted);
    void replaceAlert(QWidget* alert);

    Viewer& viewer_;
    ClientModel& model_;
    SessionWindows& sessionWindows_;
    OpenedLink& openedLink_;
    const Base::Observed<Base::Date>& now_;
    Base::Observed<int> width_;
    Base::Observed<bool> isOnScreen_;
    // Kept while the list is arranged anew, so that a screen reader keeps its place in it.
    std::map<Base::UUID, QPointer<QWidget>> items_;
    WimbraKit::HostLayout itemsForm_ = WimbraKit::HostLayout::grid;
    QPointer<QWidget> nearby_;
    QPointer<QWidget> addSheet_;
    QPointer<QWidget> alert_;
};

} // namespace Cavuno

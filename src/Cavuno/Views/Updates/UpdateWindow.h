#pragma once

#include "Cavuno/Updates/UpdateUI.h"
#include "Cavuno/Views/Style/Window.h"

namespace Platform {
class Shell;
}

namespace Cavuno {

/// The window of a check that the user asked for. It opens and closes itself with `ui`'s page. Main thread only.
class UpdateWindow final : public Style::Window {
public:
    /// `ui` and `shell` outlive the window.
    UpdateWindow(UpdateUI& ui, std::string currentVersion, Platform::Shell& shell);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makePage(const UpdateUI::Checking& checking);
    QWidget* makePage(const UpdateUI::UpToDate& upToDate);
    QWidget* makePage(const UpdateUI::Found& found);
    QWidget* makePage(const UpdateUI::Downloading& downloading);
    QWidget* makePage(const UpdateUI::Installing& installing);
    QWidget* makePage(const UpdateUI::Failed& failed);

    QWidget* cancelButton();
    QWidget* okButton();
    Style::Action choosing(UpdateChoice choice);

    UpdateUI& ui_;
    std::string currentVersion_;
    Platform::Shell& shell_;
};

} // namespace Cavuno

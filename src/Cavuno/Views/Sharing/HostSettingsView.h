#pragma once

#include "Base/Observed.h"
#include "Base/Task.h"
#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// The settings window. It keeps no setting itself: each belongs to the host model or to the login item.
/// Main thread only.
class HostSettingsView final : public Style::Window {
public:
    explicit HostSettingsView(const ShellContext& context);

private:
    QWidget* sharingSection();
    QWidget* generalSection();
    QWidget* reportRows();

    [[nodiscard]] bool isLoginItemEnabled() const;
    void updateLoginItem(bool on);
    void refreshReports();
    void showReportsInFinder();
    Base::Task<> emailReports();

    const ShellContext& context_;
    Base::Observed<bool> opensAtLogin_;
    Base::Observed<std::optional<std::string>> loginError_;
    Base::Observed<std::vector<Base::Path>> reports_;
    Base::TaskHandle mailing_;
};

} // namespace Cavuno

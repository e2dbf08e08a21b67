#pragma once

#include "Base/Observed.h"
#include "Cavuno/Host/HostOnboarding.h"
#include "Cavuno/Input/ConcealedClipboard.h"
#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// The window that shows the host's pairing link and its QR code. An offer exists only while it is open: making it
/// issues one, and closing it cancels that. Viewers never see it. Main thread only.
class PairingView final : public Style::Window {
public:
    explicit PairingView(const ShellContext& context);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    /// Absent once the offer has expired, which is noticed at the next tick.
    [[nodiscard]] std::optional<Base::Date> expiry() const;
    [[nodiscard]] std::optional<std::string> link() const;

    void followModel();
    QWidget* completionStep(const std::string& deviceName);
    QWidget* codeStep();
    QWidget* codeBody();
    QWidget* shownCode(const std::string& link, const std::string& nodeID);
    QWidget* countdown();
    QWidget* noLiveCode();

    HostModel& model_;
    std::function<bool()> hasTray_;
    const Base::Observed<Base::Date>& now_;
    ConcealedClipboard clipboard_;
    std::optional<HostOnboarding> onboarding_;
    Base::Hold hiddenFromCapture_;
};

} // namespace Cavuno

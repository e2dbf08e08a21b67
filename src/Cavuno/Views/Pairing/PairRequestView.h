#pragma once

#include "Base/Observed.h"
#include "Base/UUID.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

class HostModel;
struct PairPrompt;

/// Asks the host's user whether a device on the local network may pair. It closes itself when no prompt is left, and
/// closing it denies the one that is. Main thread only.
class PairRequestView final : public Style::Window {
public:
    explicit PairRequestView(HostModel& model);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* promptView(const PairPrompt& prompt);

    HostModel& model_;
    /// The prompt on screen, and the one that may be allowed.
    std::optional<Base::UUID> shownID_;
    Base::Observed<std::optional<Base::UUID>> readyID_;
    Base::Hold nextStep_;
};

} // namespace Cavuno

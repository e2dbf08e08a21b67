#pragma once

#include "Cavuno/Updates/UpdatePanel.h"
#include "Cavuno/Views/Style/Binding.h"

namespace Cavuno {

class UpdatePanelSplitButton;

/// All that the update panel draws: one notice's card, a clear margin for its shadow, and room below it while the
/// menu is open. It sizes itself. Main thread only.
class UpdateNoticeView final : public QWidget {
public:
    static constexpr int margin = 24;

    UpdateNoticeView(const UpdatePanelNotice& notice, const UpdatePanelActions& actions, QWidget* parent);

    /// Called whenever the view has taken another size.
    std::function<void(QSize)> onSize;

    /// The card and the open menu: all that is not clear or shadow.
    [[nodiscard]] QRegion opaqueRegion() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* updateAvailablePanel(const UpdatePanelNotice::Update& update, const UpdatePanelActions& actions);
    QWidget* notesBlock(const std::string& summary, const std::string& fullText);
    [[nodiscard]] int dropdownAllowance() const;
    void fit();

    Base::Observed<bool> menuOpen_;
    Base::Observed<bool> expanded_;
    UpdatePanelSplitButton* installButton_ = nullptr;
    QWidget* card_ = nullptr;
};

} // namespace Cavuno

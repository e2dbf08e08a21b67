#pragma once

#include "Base/Function.h"
#include "Cavuno/Updates/UpdatePanel.h"
#include "Platform/FloatingWindows.h"

#include <QWidget>

#include <memory>

namespace Cavuno {

/// Puts one notice at a time on screen, in a borderless panel at the top-right corner of the main window or else of the
/// screen. The panel takes the keyboard only when the user turns to it. Main thread only.
///
/// A window's identifier is its object name.
class UpdatePanelPresenter final : public UpdatePanel {
public:
    explicit UpdatePanelPresenter(Platform::FloatingWindows& desktop);
    ~UpdatePanelPresenter() override;

    void show(const UpdatePanelNotice& notice, const UpdatePanelActions& actions) override;
    void hide(bool animated) override;
    [[nodiscard]] std::optional<UpdatePanelNotice> notice() const override { return notice_; }

    /// Null while hidden.
    [[nodiscard]] QWidget* panel() const;

private:
    class KeyablePanel;

    /// The main window, if it is on screen.
    [[nodiscard]] static QWidget* mainWindow();
    void follow(QWidget& parent);
    void place(const QWidget* parent);

    Platform::FloatingWindows& desktop_;
    std::unique_ptr<KeyablePanel> panel_;
    /// Fading out.
    std::unique_ptr<KeyablePanel> leavingPanel_;
    Base::Hold removal_;
    std::optional<UpdatePanelNotice> notice_;
    std::unique_ptr<QObject> parentObserver_;
};

} // namespace Cavuno

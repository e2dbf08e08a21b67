#pragma once

#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Updates/UpdatePanelMenu.h"

#include <QPointer>
#include <QVariantAnimation>

namespace Cavuno {

/// The card's apricot button: a main action and, where there are further choices, a chevron that drops a menu of them.
/// Return presses the main action while the menu is closed. Main thread only.
class UpdatePanelSplitButton final : public Style::Stack {
public:
    static constexpr int radius = 9;

    /// The menu reaches beyond the card, so it is drawn in `canvas`, an ancestor that makes room for it.
    UpdatePanelSplitButton(std::string_view label, Base::Observed<bool>& menuOpen, Style::Action onPrimary,
                           std::vector<UpdatePanelMenuItem> items, QWidget& canvas);

    /// How far the open menu reaches below the button; 0 without items.
    [[nodiscard]] int menuReach() const;
    /// Where the open menu lies in the canvas.
    [[nodiscard]] QRect menuRect() const;

protected:
    bool event(QEvent* event) override;

private:
    void followMenuOpen(bool isOpen);
    /// From 0, closed, to 1, open.
    void setOpenness(double openness);

    Base::Observed<bool>& menuOpen_;
    Style::Button* primary_;
    Style::Button* chevron_ = nullptr;
    UpdatePanelMenu* menu_ = nullptr;
    QPointer<QWidget> formerFocus_;

    double openness_ = 0;
    bool animatesNextChange_ = false;
    QVariantAnimation animation_;
};

/// A lone button in the look of the split button's main segment.
Style::Button* updatePanelButton(std::string_view label, Style::Action action);

} // namespace Cavuno

#pragma once

#include "Cavuno/Views/Style/Binding.h"

#include <string>
#include <vector>

namespace Cavuno {

struct UpdatePanelMenuItem {
    std::string label;
    Style::Action action;
    /// It leads out of the application.
    bool external = false;
    bool separatorBefore = false;
};

class UpdatePanelMenuRowStyle;

/// The split button's dropdown, with its shadow around it. It is a part of the panel and no pop-up, since a pop-up
/// would grab the keyboard. The arrow keys move the highlight and Return chooses. Main thread only.
class UpdatePanelMenu final : public Style::Stack {
public:
    static constexpr int radius = 12;

    /// `close` runs before a chosen item's action.
    UpdatePanelMenu(std::vector<UpdatePanelMenuItem> items, const Style::Action& close, QWidget& canvas);

    /// Without the shadow.
    [[nodiscard]] QSize bodySize() const;
    void placeBody(QPoint origin);

    /// Opening highlights the first row. A closed menu takes no input, though it may still be fading.
    void setOpen(bool isOpen);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void highlight(std::optional<int> index);

    Style::Stack* body_;
    std::vector<UpdatePanelMenuRowStyle*> rows_;
    std::optional<int> highlighted_;
};

} // namespace Cavuno

#pragma once

#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Fonts.h"

#include <QPushButton>

#include <string>

// Push buttons. Titles are shown literally. Main thread only.
//
//     primaryButton(localized("Continue"), proceed, {.size = ControlSize::large})->asDefault()
namespace Cavuno::Style {

class Menu;

enum class ControlSize { mini, small, regular, large, extraLarge };

/// How a button is drawn.
struct ButtonLook {
    Surface surface = {};
    Color hoveredFill = {};
    Color pressedFill = {};
    Color foreground = Colors::primary;
    QFont::Weight weight = QFont::Medium;
};

/// The brand's main button: ink on an apricot capsule.
inline constexpr ButtonLook CavunoPrimaryButtonStyle{.surface = {.fill = Colors::apricot, .radius = capsule},
                                                     .hoveredFill = Colors::apricot,
                                                     .pressedFill = Colors::apricotPressed,
                                                     .foreground = Colors::ink,
                                                     .weight = QFont::DemiBold};

inline constexpr ButtonLook borderedLook{
    .surface = {.fill = Colors::quaternary, .radius = capsule, .followsContrast = true},
    .hoveredFill = Colors::wash.opacity(0.18),
    .pressedFill = Colors::wash.opacity(0.26)};

/// No bezel until the pointer is over it.
inline constexpr ButtonLook plainLook{
    .surface = {.radius = 7}, .hoveredFill = Colors::quaternary, .pressedFill = Colors::wash.opacity(0.2)};

struct ButtonOptions {
    ControlSize size = ControlSize::regular;
    /// Drawn before the title.
    std::string symbol = {};
    /// In place of the look's weight and the size's font.
    std::optional<Font> font = {};
    /// In place of the size's padding.
    std::optional<Padding> padding = {};
};

class Button : public QPushButton {
public:
    /// Shows `content`, any view, in place of a label. `title` is what assistive technology reads.
    Button(std::string_view title, QWidget* content, const ButtonLook& look, Padding padding, Action action);

    /// Return presses the button while it is visible and enabled, unless another button has the keyboard focus.
    Button* asDefault();
    /// Escape presses it.
    Button* asCancel();
    Button* withShortcut(const QKeySequence& keys);
    /// For a button that must not be set off by habit: even with the keyboard focus, only Space presses it.
    Button* ignoringReturn();
    /// Pressing opens a menu, which `fill` fills afresh each time.
    Button* withMenu(std::function<void(Menu&)> fill);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    ButtonLook look_;
    bool takesReturn_ = true;
};

/// A button with a title, and perhaps a symbol, in any look.
Button* styledButton(const ButtonLook& look, std::string_view title, Action action, const ButtonOptions& options = {});

Button* button(std::string_view title, Action action, const ButtonOptions& options = {});
Button* primaryButton(std::string_view title, Action action, const ButtonOptions& options = {});
Button* destructiveButton(std::string_view title, Action action, const ButtonOptions& options = {});

/// Text in the accent colour, which wraps.
Button* linkButton(std::string_view title, Action action, Font font = Fonts::body, Align align = Align::leading);

/// A symbol alone on a square of `side`. `title` is what assistive technology reads.
Button* symbolButton(const ButtonLook& look, std::string_view title, std::string_view symbolName, int side,
                     Action action = {}, int symbolSize = 16);

} // namespace Cavuno::Style

#pragma once

#include "Cavuno/Views/Style/Colors.h"
#include "Cavuno/Views/Style/Fonts.h"
#include "Cavuno/Views/Style/StackLayout.h"

#include <QLabel>

#include <optional>
#include <string_view>

// Text that is always shown literally, whoever wrote it. It wraps, even inside a long word, and
// ends in an ellipsis where it has a line limit. Main thread only.
namespace Cavuno::Style {

class Stack;

[[nodiscard]] QString toQString(std::string_view text);

/// `text` as the title of a button or menu entry, where `&` and tabs would have a meaning.
[[nodiscard]] QString literalTitle(std::string_view text);

/// `text` as a tool tip, where markup would have a meaning.
[[nodiscard]] QString literalToolTip(std::string_view text);

struct TextOptions {
    Font font = Fonts::body;
    Color color = Colors::primary;
    /// 0 for as many as it takes.
    int lines = 0;
    /// Of the lines among each other. By default that of the column that holds the text.
    std::optional<Align> align = {};
};

class Text : public QLabel {
public:
    Text(std::string_view content, const TextOptions& options);

    void set(std::string_view content);
    void setColor(Color color);
    void setLineLimit(int lines);
    void inheritAlignment(Align align);

    /// Lets the user select and copy the text, which then stays on one line.
    Text* selectable();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QStringList lines(double width) const;
    [[nodiscard]] int lineHeight() const;
    [[nodiscard]] bool isSelectable() const;
    void recolorSelectable();

    TextOptions options_;
    mutable std::optional<QSize> naturalSize_;
};

Text* text(std::string_view content, const TextOptions& options = {});

/// `text` in the secondary colour.
Text* secondaryText(std::string_view content, Font font = Fonts::body);

/// A symbol followed by a text, in one font and colour unless `symbolColor` is given.
Stack* label(std::string_view symbolName, std::string_view content, const TextOptions& options = {},
             std::optional<Color> symbolColor = {});

template <class Widget>
Widget* toolTip(std::string_view tip, Widget* widget) {
    widget->setToolTip(literalToolTip(tip));
    return widget;
}

} // namespace Cavuno::Style

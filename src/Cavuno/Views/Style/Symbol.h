#pragma once

#include "Cavuno/Views/Style/Colors.h"

#include <QWidget>

#include <string>
#include <string_view>

// Tinted symbols and the application's own pictures. Main thread only.
//
// resources/symbols.txt lists the symbol names and the drawing behind each.
namespace Cavuno::Style {

[[nodiscard]] bool hasSymbol(std::string_view name);

/// Paints the symbol centred in `rect`, as large as fits. An unknown name paints a question mark.
void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color,
                 bool isBold = false);

struct SymbolOptions {
    int size = 16;
    Color color = Colors::primary;
    bool isBold = false;
};

/// Hidden from assistive technology: the text beside it says the same.
class Symbol : public QWidget {
public:
    Symbol(std::string_view name, const SymbolOptions& options);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    SymbolOptions options_;
};

Symbol* symbol(std::string_view name, const SymbolOptions& options = {});

/// One of the pictures in resources/icons, by its name without the extension: "AppIcon", "Logo",
/// "MenuBarIcon", "MenuBarIconSharing" or "MenuBarIconAttention".
[[nodiscard]] QIcon icon(std::string_view name);

/// The application's icon as a view, hidden from assistive technology.
QWidget* applicationIcon(int size);

} // namespace Cavuno::Style

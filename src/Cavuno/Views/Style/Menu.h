#pragma once

#include "Cavuno/Views/Style/Binding.h"

#include <QMenu>

// Pop-up menus. Titles are shown literally. Main thread only.
namespace Cavuno::Style {

class Menu : public QMenu {
public:
    using QMenu::QMenu;

    /// Pops up a menu that `fill` fills, and deletes it once it has closed. It belongs to the window of `origin`, so it
    /// survives a rebuild of the view that opened it.
    static Menu* open(QWidget* origin, QPoint globalPosition, const std::function<void(Menu&)>& fill);

    /// A line that cannot be chosen.
    void addHeader(std::string_view title);

    /// `symbolName` may be empty.
    QAction* addItem(std::string_view title, std::string_view symbolName, Action action);
    QAction* addDestructiveItem(std::string_view title, std::string_view symbolName, Action action);
    Menu& addSubmenu(std::string_view title, std::string_view symbolName);
};

/// Gives `widget` a menu on a right click and on the menu key.
void addContextMenu(QWidget* widget, std::function<void(Menu&)> fill);

} // namespace Cavuno::Style

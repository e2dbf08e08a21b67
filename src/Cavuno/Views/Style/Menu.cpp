/*
 * Builds popup menus that are filled just before they are shown and delete themselves once hidden.
 * Symbols and the destructive mark travel as properties on the actions, where ControlStyle finds
 * them when it paints the rows.
 */
#include "Cavuno/Views/Style/Menu.h"

#include "Cavuno/Views/Style/ControlStyle.h"
#include "Cavuno/Views/Style/Text.h"

namespace Cavuno::Style {

Menu* Menu::open(QWidget* origin, QPoint globalPosition, const std::function<void(Menu&)>& fill) {
    auto* menu = new Menu(origin->window());
    // Deletion waits for the event loop, since QMenu hides before it triggers the chosen action.
    // Callers mustn't keep the returned pointer past that point.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Filling comes before popup, which sizes and places the menu by its contents.
    fill(*menu);
    menu->popup(globalPosition);
    return menu;
}

void Menu::addHeader(std::string_view title) {
    QAction* header = addAction(literalTitle(title));
    header->setEnabled(false);
    header->setFont(Fonts::caption.medium().resolve());
}

QAction* Menu::addItem(std::string_view title, std::string_view symbolName, Action action) {
    QAction* item = addAction(literalTitle(title));
    item->setProperty(symbolProperty, toQString(symbolName));
    connect(item, &QAction::triggered, this, std::move(action));
    // Assistive technology triggers an item without closing its menu.
    connect(item, &QAction::triggered, this, [this] {
        // Climbs from a submenu to the outermost menu, whose parent is a plain window and ends the
        // loop. The item's own action is connected first and so runs before this.
        for (auto* menu = static_cast<QMenu*>(this); menu; menu = qobject_cast<QMenu*>(menu->parentWidget())) {
            menu->close();
        }
    });
    return item;
}

QAction* Menu::addDestructiveItem(std::string_view title, std::string_view symbolName, Action action) {
    QAction* item = addItem(title, symbolName, std::move(action));
    item->setProperty(destructiveProperty, true);
    return item;
}

Menu& Menu::addSubmenu(std::string_view title, std::string_view symbolName) {
    auto* submenu = new Menu(literalTitle(title), this);
    addMenu(submenu)->setProperty(symbolProperty, toQString(symbolName));
    return *submenu;
}

void addContextMenu(QWidget* widget, std::function<void(Menu&)> fill) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        widget, &QWidget::customContextMenuRequested, widget,
        [widget, fill = std::move(fill)](QPoint position) { Menu::open(widget, widget->mapToGlobal(position), fill); });
}

} // namespace Cavuno::Style

/*
 * Gives a top-level window one content widget, which either fills a resizable window or dictates
 * the height of a fixed one. Layout requests, showing and resizing pass through `event`, which
 * keeps window and content in step. Tab stops are collected afresh at each key press, so rebuilt
 * views need no registration. A sheet adds modality, deletion on close and a place over its
 * parent.
 */
#include "Cavuno/Views/Style/Window.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Text.h"

#include <QScreen>

#include <algorithm>

namespace Cavuno::Style {
namespace {

// A title and a close button only: a sheet is neither minimised nor maximised by itself.
constexpr Qt::WindowFlags sheetFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

/// The controls under `parent` that Tab can reach, in the order in which they are laid out.
void collectTabStops(const QWidget& parent, QWidgetList& stops) {
    QWidgetList children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (const QLayout* layout = parent.layout()) {
        // Overlays have no index, and come last.
        const auto place = [layout](const QWidget* child) { return static_cast<unsigned>(layout->indexOf(child)); };
        // `indexOf` gives -1 for a child outside the layout, which as an unsigned number is the
        // largest there is.
        std::sort(children.begin(), children.end(), [&](auto* a, auto* b) { return place(a) < place(b); });
    }
    for (QWidget* child : children) {
        // A hidden or disabled child is skipped with all that it contains. Child windows keep a
        // tab order of their own.
        if (child->isVisible() && child->isEnabled() && !child->isWindow()) {
            if (child->focusPolicy() & Qt::TabFocus) {
                stops.append(child);
            }
            collectTabStops(*child, stops);
        }
    }
}

} // namespace

Window::Window(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // Otherwise the first button gets the focus, unseen, and a stray Space presses it.
    setFocus();
}

void Window::setTitle(std::string_view title) {
    // Qt reads "[*]" as the place for a modified mark, unless it is doubled.
    setWindowTitle(toQString(title).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void Window::setContent(QWidget* content) {
    content_ = content;
    content->setParent(this);
    content->setGeometry(rect());
    // A child added to a window that is already visible stays hidden until it is shown.
    content->show();
}

void Window::setFittedContent(QWidget* content, int width, int minimumHeight) {
    // The width goes through `scaled`, while the minimum height is used as it is.
    fitted_ = QSize(scaled(width), minimumHeight);
    setContent(content);
    fit();
}

void Window::present() {
    // `show` alone would leave a minimised window minimised. The other states, such as maximised,
    // are kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool Window::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        fit();
    } else if (event->type() == QEvent::Resize && content_) {
        content_->setGeometry(rect());
    }
    return QWidget::event(event);
}

bool Window::focusNextPrevChild(bool next) {
    QWidgetList stops;
    collectTabStops(*this, stops);
    if (stops.isEmpty()) {
        return false;
    }
    if (!next) {
        std::reverse(stops.begin(), stops.end());
    }
    // Tells styles that the keyboard moves the focus, so that they show where it is.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // If the focus is on none of the stops, `indexOf` gives -1 and the first is taken, which is
    // the last on screen when going backwards. From the last of three, (2 + 1) % 3 wraps round to
    // 0.
    stops[(stops.indexOf(focusWidget()) + 1) % stops.size()]->setFocus(next ? Qt::TabFocusReason
                                                                            : Qt::BacktabFocusReason);
    return true;
}

void Window::fit() {
    if (fitted_) {
        const int width = fitted_->width();
        const int height =
            content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
        setFixedSize(width, std::max(height, fitted_->height()));
        content_->setGeometry(rect());
    }
}

Sheet::Sheet(QWidget* parent) : Window(parent ? parent->window() : nullptr, sheetFlags) {
    setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    accessibleTraits(this).role = QAccessible::Dialog;
}

void Sheet::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, as when a sheet is restored, and must not
    // undo where the user moved it.
    if (!event->spontaneous()) {
        const QRect room = screen()->availableGeometry();
        const QRect over = parentWidget() && parentWidget()->isVisible() ? parentWidget()->geometry() : room;
        const QPoint origin = over.center() - rect().center();
        // The left and top limits are applied last, so a sheet larger than the screen still shows
        // its title and top left corner. With a screen from 0 to 1919 and a width of 400, an
        // origin of 1700 becomes 1519.
        move(std::max(room.left(), std::min(origin.x(), room.right() - width())),
             std::max(room.top(), std::min(origin.y(), room.bottom() - height())));
    }
}

} // namespace Cavuno::Style

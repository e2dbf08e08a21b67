#pragma once

#include "Cavuno/Views/Style/Binding.h"

// The base of every top-level window. Main thread only.
namespace Cavuno::Style {

class Window : public QWidget {
public:
    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    /// Shown literally.
    void setTitle(std::string_view title);

    /// `content` fills the window, which the user can resize. Call this or `setFittedContent`, once.
    void setContent(QWidget* content);

    /// The window is `width` wide and stays exactly as tall as `content` needs, but at least `minimumHeight`.
    void setFittedContent(QWidget* content, int width, int minimumHeight = 0);

    /// Shows the window, in front and with the keyboard focus.
    void present();

protected:
    bool event(QEvent* event) override;
    /// Follows the order on screen. Qt's own order is that of creation, which rebuilt views would scramble.
    bool focusNextPrevChild(bool next) override;

private:
    void fit();

    QWidget* content_ = nullptr;
    std::optional<QSize> fitted_;
};

/// A window that belongs to another and blocks it until it closes; with no parent it blocks none. It deletes itself
/// when it closes.
class Sheet : public Window {
public:
    explicit Sheet(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace Cavuno::Style

#pragma once

#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// Stands in for the tray icon where the desktop has no tray, while a device controls this computer: a small window
/// above the others and on every workspace, in a corner of the screen, that says who is in control and can send it
/// away. Like the icon, it warns of a missing permission while that lasts, and leads to the panel. The user can neither
/// close nor minimise it, since nothing else would show that the computer is shared; its owner drops it when the
/// control ends or a tray comes. It comes up without taking the keyboard from the program that the device is typing
/// into. Main thread only.
class SharingIndicator final : public Style::Window {
public:
    SharingIndicator(const ShellContext& context, Style::Action openPanel);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void moveToCorner();
};

} // namespace Cavuno

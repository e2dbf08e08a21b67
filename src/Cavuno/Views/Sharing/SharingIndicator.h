#pragma once

#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// Stands in for the tray icon where the desktop has no tray, while a device controls this computer: a small window
/// above the others and on every workspace, in a corner of the screen, that says who is in control and can send it
/// away. Only the end of that control takes it away, since nothing else would show that the computer is
/// shared. It comes up without taking the keyboard from the program that the device is typing into. Main thread only.
class SharingIndicator final : public Style::Window {
public:
    explicit SharingIndicator(const ShellContext& context);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void moveToCorner();
};

} // namespace Cavuno

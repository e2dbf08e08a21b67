#pragma once

#include "Cavuno/Views/Shell/ShellContext.h"
#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// The host's control centre. Main thread only.
class HostPanel final : public Style::Window {
public:
    /// With an `anchor`, the tray icon's place on the screen, it hangs from that without a frame and closes when the
    /// user turns to another window. Without one it is an ordinary window.
    HostPanel(const ShellContext& context, std::optional<QRect> anchor);

protected:
    bool event(QEvent* event) override;

private:
    void moveToAnchor();

    std::optional<QRect> anchor_;
};

} // namespace Cavuno

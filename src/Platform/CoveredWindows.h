#pragma once

#include <cstdint>

namespace Platform {

/// Tells which of this application's windows are wholly hidden behind others. The toolkit goes on drawing those, so a
/// view that moves by itself asks here whether anybody would see it. Main thread only.
class CoveredWindows {
public:
    virtual ~CoveredWindows() = default;

    /// An observable read. `window` is the window system's own identifier (`QWidget::winId`). A window counts as seen
    /// until the desktop has said otherwise, and always where it cannot tell, as under a compositor.
    [[nodiscard]] virtual bool isCovered(std::uintptr_t window) const = 0;
};

} // namespace Platform

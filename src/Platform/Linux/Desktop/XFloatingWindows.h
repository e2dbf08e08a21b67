#pragma once

#include "Platform/FloatingWindows.h"

namespace Platform {

/// By the window manager conventions of X11. It speaks on Qt's own connection, so that its requests keep their order
/// with Qt's. On any other display system it does nothing.
class XFloatingWindows final : public FloatingWindows {
public:
    [[nodiscard]] bool canBeTranslucent() const override;
    void joinAllWorkspaces(std::uintptr_t window) override;
};

} // namespace Platform

#pragma once

#include "Platform/CaptureExclusion.h"
#include "Platform/ScreenCapture.h"

#include <string>

namespace Platform {

class ExcludedWindows;

/// Captures the displays that `X11Displays` lists. Each capture has a connection and a thread of its own.
class X11ScreenCapture final : public ScreenCapture, public CaptureExclusion {
public:
    /// An empty name means $DISPLAY.
    explicit X11ScreenCapture(std::string displayName = {});

    [[nodiscard]] std::unique_ptr<ScreenStream> open(std::uint32_t display, Base::PixelSize size) override;
    Base::Hold exclude(std::uintptr_t window) override;

private:
    std::string displayName_;
    std::shared_ptr<ExcludedWindows> excluded_;
};

} // namespace Platform

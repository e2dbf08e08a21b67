#pragma once

#include "Platform/Linux/Screen/RandR.h"

#include <functional>
#include <span>

namespace Platform {

/// A copy of one display's pixels, which the X server writes straight into shared memory. A server on another computer
/// sends them over the connection instead. Used from one thread at a time; the connection outlives it.
class ScreenGrabber {
public:
    /// Throws `std::runtime_error` when the screen does not have eight bits a colour.
    ScreenGrabber(const XConnection& connection, Base::PixelSize size);

    /// Called with rows of the copy as soon as they are fresh, in order from the top.
    using OnRows = std::function<void(int top, int bottom)>;

    /// Renews the rows from `top` up to `bottom` of the copy from the display at `display`. Over shared memory a tall
    /// area comes in bands, and `onRows` can work on one while the server copies the next.
    /// False when the server refuses, as it does for an area that a mode switch has taken off the screen; `onRows` may
    /// have been called for some of the rows by then.
    [[nodiscard]] bool grab(const ScreenArea& display, int top, int bottom, const OnRows& onRows = {});

    /// `area` is in the copy's coordinates, and may reach beyond it.
    void blackOut(const ScreenArea& area);

    /// Words 0xXXRRGGBB, without padding.
    [[nodiscard]] const std::uint32_t* pixels() const { return pixels_.data(); }

private:
    bool grabShared(const ScreenArea& display, int top, int bottom, const OnRows& onRows);

    const XConnection& x_;
    Base::PixelSize size_;
    std::span<std::uint32_t> pixels_;
    Base::Hold mapping_;
    /// The server's name for the memory; 0 when it has no access. It ends with the connection.
    std::uint32_t segment_ = 0;
};

} // namespace Platform

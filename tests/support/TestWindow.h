#pragma once

#include "Base/Function.h"
#include "support/Bitmap.h"

#include <xcb/xcb.h>

#include <string>

namespace Testing {

/// A bare window on an X server, which no window manager touches. Each call returns once the server has carried it out.
class TestWindow {
public:
    TestWindow(const std::string& displayName, int x, int y, int width, int height);

    [[nodiscard]] xcb_window_t id() const { return window_; }

    /// Sends a bitmap to the server ahead of time, so that showing it is one quick step.
    [[nodiscard]] xcb_pixmap_t upload(const Bitmap& bitmap);

    /// Fills the window with the pixmap from its row `top` on.
    void show(xcb_pixmap_t pixmap, int top = 0);
    void show(const Bitmap& bitmap) { show(upload(bitmap)); }

    void fill(int x, int y, int width, int height, std::uint32_t color) { fill(window_, x, y, width, height, color); }
    /// Draws on an uploaded pixmap instead, which `show` then puts on the screen in one step: a capture that looks
    /// between two requests sees half a picture.
    void fill(xcb_drawable_t target, int x, int y, int width, int height, std::uint32_t color);
    void copy(xcb_pixmap_t from, xcb_pixmap_t to);
    void move(int x, int y);
    void hide();

private:
    void finish(xcb_void_cookie_t request);

    Base::CHandle<xcb_connection_t, xcb_disconnect> connection_;
    std::uint16_t width_;
    std::uint16_t height_;
    xcb_window_t window_;
    xcb_gcontext_t context_;
};

} // namespace Testing

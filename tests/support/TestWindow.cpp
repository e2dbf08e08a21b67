/*
 * Maps one window on an X server and draws into it. A picture travels in two steps: `upload` sends
 * a bitmap in strips to a pixmap on the server, and `show` copies a window-sized part of that to
 * the window. Drawing shares one graphics context, and each operation ends in `finish`, which
 * turns an error of the server into an exception.
 */
#include "support/TestWindow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace Testing {
namespace {

// The window takes its visual from the root, so the root needs this depth too, and a copy needs
// equal depths on both sides.
constexpr std::uint8_t depth = 24;

}

TestWindow::TestWindow(const std::string& displayName, int x, int y, int width, int height)
    : connection_(xcb_connect(displayName.c_str(), nullptr)),
      width_(width),
      height_(height),
      window_(xcb_generate_id(connection_.get())),
      context_(xcb_generate_id(connection_.get())) {
    xcb_connection_t* const connection = connection_.get();
    // `xcb_connect` does not return null on failure, so the error state must be checked before the
    // setup is read.
    if (xcb_connection_has_error(connection) != 0) {
        throw std::runtime_error("cannot connect to the display " + displayName);
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t yes = 1;
    const std::uint32_t no = 0;
    xcb_create_window(connection, depth, window_, root, x, y, width_, height_, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &yes);
    // With graphics exposures on, each copy would queue an event on the connection, where nothing
    // here reads it.
    xcb_create_gc(connection, context_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no);
    finish(xcb_map_window_checked(connection, window_));
}

xcb_pixmap_t TestWindow::upload(const Bitmap& bitmap) {
    // X limits the length of a request, so a bitmap of 600 rows goes as strips of 256, 256 and 88.
    constexpr int rowsPerRequest = 256;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_.get());
    xcb_create_pixmap(connection_.get(), depth, pixmap, window_, bitmap.width, bitmap.height);
    for (int top = 0; top < bitmap.height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, bitmap.height - top);
        finish(xcb_put_image_checked(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context_, bitmap.width, rows,
                                     0, top, 0, depth, bitmap.width * rows * 4,
                                     reinterpret_cast<const std::uint8_t*>(bitmap.row(top))));
    }
    return pixmap;
}

void TestWindow::show(xcb_pixmap_t pixmap, int top) {
    finish(xcb_copy_area_checked(connection_.get(), pixmap, window_, context_, 0, top, 0, 0, width_, height_));
}

void TestWindow::fill(xcb_drawable_t target, int x, int y, int width, int height, std::uint32_t color) {
    const xcb_rectangle_t area{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                               static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    // The colour stays in the shared context after the call, but copies and Z-format images ignore
    // it.
    xcb_change_gc(connection_.get(), context_, XCB_GC_FOREGROUND, &color);
    finish(xcb_poly_fill_rectangle_checked(connection_.get(), target, context_, 1, &area));
}

void TestWindow::copy(xcb_pixmap_t from, xcb_pixmap_t to) {
    finish(xcb_copy_area_checked(connection_.get(), from, to, context_, 0, 0, 0, 0, width_, height_));
}

void TestWindow::move(int x, int y) {
    const std::array place{x, y};
    finish(xcb_configure_window_checked(connection_.get(), window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                        place.data()));
}

void TestWindow::hide() {
    finish(xcb_unmap_window_checked(connection_.get(), window_));
}

void TestWindow::finish(xcb_void_cookie_t request) {
    // The check blocks until the server has processed the request and gives null on success; an
    // error comes from `malloc`, hence `std::free`.
    if (const Base::CHandle<xcb_generic_error_t, std::free> error{xcb_request_check(connection_.get(), request)}) {
        throw std::runtime_error("the X server answered with the error " + std::to_string(error->error_code));
    }
}

} // namespace Testing

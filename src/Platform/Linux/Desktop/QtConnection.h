#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace Platform {

/// The X connection through which Qt shows our windows; null unless Qt runs on X11.
[[nodiscard]] inline xcb_connection_t* qtConnection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace Platform

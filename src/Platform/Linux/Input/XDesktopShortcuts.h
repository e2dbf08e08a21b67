#pragma once

#include "Platform/InputSink.h"
#include "Platform/Linux/X11/XConnection.h"

#include <string>
#include <vector>

// Some desktops offer an action only through a shortcut, which their settings declare: GNOME Shell's overview and its
// list of notifications, for example. Any thread.
namespace Platform {

/// The running desktop's accelerators for `action`, such as "<Super>s"; none when it has no such shortcut, or is not
/// running.
[[nodiscard]] std::vector<std::string> declaredShortcuts(const XConnection& x, DesktopAction action);

/// The keys to press in order, and to release in reverse, for an accelerator in the server's key map and layout.
/// Nothing when the accelerator cannot be read or the key map has not all of its keys.
[[nodiscard]] std::optional<std::vector<xcb_keycode_t>> shortcutKeys(const XConnection& x,
                                                                     std::string_view accelerator);

} // namespace Platform

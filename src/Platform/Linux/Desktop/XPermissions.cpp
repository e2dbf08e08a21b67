/*
 * Answers each question by probing the server: which extensions it has, and whether one pixel of
 * the root window can be read. The connection is opened at the first question and kept until it
 * breaks.
 */
#include "Platform/Linux/Desktop/XPermissions.h"

#include "Platform/Linux/X11/XConnection.h"

namespace Platform {
namespace {

bool hasExtension(const XConnection& x, std::string_view name) {
    const auto reply =
        x.call(xcb_query_extension, xcb_query_extension_reply, static_cast<std::uint16_t>(name.size()), name.data());
    return reply && reply->present;
}

/// A rootless server, as most Wayland desktops run, has no pixels behind its root window.
bool canReadScreen(const XConnection& x) {
    return x.call(xcb_get_image, xcb_get_image_reply, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, 1, 1, ~0U) != nullptr;
}

} // namespace

XPermissions::XPermissions(std::string displayName) : displayName_(std::move(displayName)) {}

XPermissions::~XPermissions() = default;

bool XPermissions::isGranted(Kind kind) {
    if (!connection_ || connection_->isBroken()) {
        try {
            connection_ = std::make_unique<XConnection>(displayName_);
        } catch (const std::runtime_error&) {
            // Nothing is remembered of the failure, so the next question tries to connect again.
            return false;
        }
    }
    const XConnection& x = *connection_;
    if (hasExtension(x, "XWAYLAND") || !canReadScreen(x)) {
        return false;
    }
    // DAMAGE reports which parts of the screen have changed, and XTEST feeds in key and pointer
    // events.
    return hasExtension(x, kind == Kind::screenRecording ? "DAMAGE" : "XTEST");
}

} // namespace Platform

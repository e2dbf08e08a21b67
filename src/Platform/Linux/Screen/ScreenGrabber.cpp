#include "Platform/Linux/Screen/ScreenGrabber.h"

#include "Base/Strings.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace Platform {
namespace {

constexpr std::uint32_t allPlanes = ~0U;
/// The server copies a whole 1080p screen in some 2 ms, and converting it takes about half that. In four bands, all
/// but the last band's conversion happens while the server is still copying.
constexpr int bandCount = 4;
/// Even, so that no pair of rows that shares its colour is split; a multiple of the encoder's blocks besides.
constexpr int bandAlignment = 16;
/// A small change comes in one piece: a band of fewer rows saves less than its request costs.
constexpr int shortestBand = 128;

bool hasEightBitsAColour(const XConnection& x) {
    const auto corner =
        x.call(xcb_get_image, xcb_get_image_reply, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, 4, 1, allPlanes);
    return corner && corner->depth == 24 && xcb_get_image_data_length(corner.get()) == 4 * sizeof(std::uint32_t);
}

/// Sending a descriptor over any other kind of socket would end the connection.
bool canSendDescriptors(const XConnection& x) {
    int domain = 0;
    socklen_t size = sizeof domain;
    return getsockopt(x.descriptor(), SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
}

} // namespace

ScreenGrabber::ScreenGrabber(const XConnection& connection, Base::PixelSize size) : x_(connection), size_(size) {
    if (!hasEightBitsAColour(x_)) {
        throw std::runtime_error(Base::localized("Only screens with 24-bit colour can be captured."));
    }
    const std::size_t count = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    const std::size_t bytes = count * sizeof(std::uint32_t);
    Base::FileDescriptor memory(memfd_create("cavuno-screen", MFD_CLOEXEC));
    void* address = MAP_FAILED;
    if (memory && ftruncate(memory.get(), static_cast<off_t>(bytes)) == 0) {
        address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    }
    if (address == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category());
    }
    pixels_ = {static_cast<std::uint32_t*>(address), count};
    mapping_ = Base::Hold([address, bytes] { munmap(address, bytes); });

    if (x_.extension(xcb_shm_id) && canSendDescriptors(x_)) {
        const xcb_shm_seg_t segment = xcb_generate_id(x_.get());
        segment_ = x_.succeeded(xcb_shm_attach_fd_checked(x_.get(), segment, memory.release(), false)) ? segment : 0;
    }
}

bool ScreenGrabber::grab(const ScreenArea& display, int top, int bottom, const OnRows& onRows) {
    if (segment_ != 0) {
        return grabShared(display, top, bottom, onRows);
    }
    const auto width = static_cast<std::size_t>(size_.width);
    const std::span rows =
        pixels_.subspan(static_cast<std::size_t>(top) * width, static_cast<std::size_t>(bottom - top) * width);
    const auto image = x_.call(xcb_get_image, xcb_get_image_reply, XCB_IMAGE_FORMAT_Z_PIXMAP, x_.root(), display.x,
                               display.y + top, size_.width, bottom - top, allPlanes);
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != rows.size_bytes()) {
        return false;
    }
    std::memcpy(rows.data(), xcb_get_image_data(image.get()), rows.size_bytes());
    if (onRows) {
        onRows(top, bottom);
    }
    return true;
}

bool ScreenGrabber::grabShared(const ScreenArea& display, int top, int bottom, const OnRows& onRows) {
    // Every band is asked for at once, so that the server goes from one to the next without waiting for us.
    const int bandHeight = std::max(shortestBand, (bottom - top) / bandCount / bandAlignment * bandAlignment);
    std::vector<std::pair<int, xcb_shm_get_image_cookie_t>> bands;
    for (int bandTop = top; bandTop < bottom; bandTop += bandHeight) {
        const int height = std::min(bandHeight, bottom - bandTop);
        bands.emplace_back(
            bandTop, xcb_shm_get_image(x_.get(), x_.root(), display.x, static_cast<std::int16_t>(display.y + bandTop),
                                       static_cast<std::uint16_t>(size_.width), static_cast<std::uint16_t>(height),
                                       allPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_,
                                       static_cast<std::uint32_t>(bandTop) * static_cast<std::uint32_t>(size_.width) *
                                           sizeof(std::uint32_t)));
    }
    bool isWhole = true;
    // Each reply is collected, also after a refusal, or xcb would keep it for good.
    for (const auto& [bandTop, cookie] : bands) {
        xcb_generic_error_t* error = nullptr;
        const XReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(x_.get(), cookie, &error));
        std::free(error);
        isWhole = isWhole && reply != nullptr;
        if (isWhole && onRows) {
            onRows(bandTop, std::min(bandTop + bandHeight, bottom));
        }
    }
    return isWhole;
}

void ScreenGrabber::blackOut(const ScreenArea& area) {
    const ScreenArea inside = area.intersected({0, 0, size_.width, size_.height});
    if (inside.isEmpty()) {
        return;
    }
    for (std::ptrdiff_t y = inside.y; y < inside.bottom(); ++y) {
        std::fill_n(pixels_.begin() + y * size_.width + inside.x, inside.width, 0);
    }
}

} // namespace Platform

#pragma once

#include "Base/Executor.h"
#include "Base/Geometry.h"
#include "Platform/VideoImage.h"

#include <exception>
#include <functional>
#include <stdexcept>

namespace Platform {

/// The user ended the sharing from the desktop's own controls. X11 has none.
struct CaptureStoppedByUser : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The capture of one display, without the cursor. It says when the screen has changed and leaves it to its owner when
/// to look, so that an image is as fresh as can be when it is encoded.
///
/// It is made, started, closed and destroyed on the main thread; all else happens on `executor()`.
class ScreenStream {
public:
    struct Handlers {
        /// There is something to `grab`. Called once at the start, and then at least once after each grab that is
        /// followed by a change.
        std::function<void()> onChange;
        /// The capture has ended by itself; nothing is called after it.
        std::function<void(std::exception_ptr)> onStop;
    };

    virtual ~ScreenStream() = default;

    /// The capture thread.
    [[nodiscard]] virtual Base::Executor& executor() = 0;

    virtual void start(Handlers handlers) = 0;

    /// The display as it is now. The image belongs to the stream and stays as it is until the next grab. Null while the
    /// display has another size than it was opened with, and once the capture has ended.
    [[nodiscard]] virtual const VideoImage* grab() = 0;

    /// Ends the capture and waits for the capture thread, after which no handler is called.
    virtual void close() = 0;
};

/// Opens captures of the displays. Main thread only.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    /// The images have `size`, whose sides are even and no longer than the display's.
    /// Throws `std::runtime_error`, with words for the user, when the display cannot be captured.
    [[nodiscard]] virtual std::unique_ptr<ScreenStream> open(std::uint32_t display, Base::PixelSize size) = 0;
};

} // namespace Platform

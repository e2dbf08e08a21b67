#pragma once

#include "Base/Log.h"
#include "Platform/ScreenCapture.h"
#include "WimbraKit/Media/EncoderRecovery.h"
#include "WimbraKit/Media/FramePacer.h"
#include "WimbraKit/Media/VideoEncoder.h"
#include "WimbraKit/Protocol/Message.h"

namespace Cavuno {

/// The picture half of a `DisplayStreamer`: decides when to look at the screen, encodes what it sees, and keeps the
/// encoder alive. From a change on the screen to its message, everything happens in one job of the capture thread.
///
/// Its streamer makes, starts and destroys it on the main thread, the last only after closing the screen stream.
/// All else runs on the capture thread.
class VideoPipeline {
public:
    using Output = std::function<void(WimbraKit::Message)>;
    using OnStop = std::function<void(std::exception_ptr)>;

    /// Throws `VideoEncoder::Failure`.
    VideoPipeline(Platform::ScreenStream& screen, Platform::VideoCompression& compression, std::uint32_t displayID,
                  const WimbraKit::VideoEncoderConfig& config, Output output, OnStop onStop);

    void start();

    /// Encodes the last image again; before the first, that one becomes the keyframe.
    void encodeKeyframe();

    void setBitRate(int bitRate);

private:
    void makeEncoder();
    void screenChanged();
    void screenStopped(std::exception_ptr error);
    void advance();
    [[nodiscard]] std::optional<Base::Instant> nextWork() const;
    void encode(std::uint64_t capturedMicros);
    void recover(int status);
    void giveUp(int status);
    void deliver(WimbraKit::EncodedFrame frame);

    Platform::ScreenStream& screen_;
    Base::Executor& executor_;
    Platform::VideoCompression& compression_;
    const std::uint32_t displayID_;
    WimbraKit::VideoEncoderConfig encoderConfig_;
    const Output output_;
    const OnStop onStop_;

    /// Absent once the capture has ended.
    std::optional<WimbraKit::VideoEncoder> encoder_;
    WimbraKit::EncoderRecovery recovery_{3, 3, 60};
    WimbraKit::FramePacer pacer_;
    const Platform::VideoImage* lastImage_ = nullptr;
    std::optional<Base::Instant> lastPTS_;
    /// When to look at a screen that has changed.
    std::optional<Base::Instant> grabAt_;
    /// When to try an image again that the encoder failed on. A still screen brings no next one.
    std::optional<Base::Instant> retryAt_;
    bool needsKeyframe_ = true;
    std::uint32_t sequence_ = 0;
    /// From the image to its frame, and when the last new one was grabbed, for the debug log.
    Base::StageClock encoding_;
    std::uint64_t grabbedMicros_ = 0;
    Base::Hold timer_;
};

} // namespace Cavuno

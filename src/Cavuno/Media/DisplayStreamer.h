#pragma once

#include "Base/Task.h"
#include "Platform/Displays.h"
#include "WimbraKit/Protocol/Message.h"

#include <exception>

namespace Platform {
class ScreenCapture;
class ScreenStream;
class SoundCapture;
class SoundStream;
class VideoCompression;
} // namespace Platform

namespace Cavuno {

class AudioEncoder;
class VideoPipeline;

/// What of a display a capture depends on. When it changes, the capture must be made anew.
struct DisplayMode {
    int pixelWidth = 0;
    int pixelHeight = 0;
    Base::Size points;
    /// In degrees.
    double rotation = 0;

    /// Nothing for a display that is not there.
    [[nodiscard]] static std::optional<DisplayMode> current(const Platform::Displays& displays,
                                                            std::uint32_t displayID);

    bool operator==(const DisplayMode&) const = default;
};

/// Captures one display, and the computer's sound if asked, and turns them into messages for one viewer.
///
/// A host session owns one, and makes a new one for every capture. Main thread only, except where a member says
/// otherwise. Destroying it stops it.
class DisplayStreamer : public std::enable_shared_from_this<DisplayStreamer> {
public:
    /// All of them outlive the streamer.
    struct Services {
        const Platform::Displays& displays;
        Platform::ScreenCapture& screenCapture;
        Platform::VideoCompression& compression;
        Platform::SoundCapture& soundCapture;
    };

    struct Options {
        std::uint32_t displayID = 0;
        WimbraKit::VideoCodec codec = WimbraKit::VideoCodec::h264;
        std::optional<WimbraKit::VideoRequest> videoRequest;
        /// For video and sound together, in bits a second.
        int bitRate = 0;
        bool capturesAudio = false;
        /// The session's, which outlives the streamer; null when this computer cannot encode Opus.
        AudioEncoder* audioEncoder = nullptr;
        std::optional<int> maxHeight;
        /// When absent it follows from the request and the display.
        std::optional<int> frameRate;
    };

    /// Called on the capture thread and on the sound thread, possibly at once.
    using Output = std::function<void(WimbraKit::Message)>;

    /// The capture has ended by itself: with `Platform::CaptureStoppedByUser`, a `VideoEncoder::Failure` or another
    /// `std::exception`. Called on the capture thread, where the streamer must not be stopped or destroyed: hand its
    /// `weak_from_this()` to the main thread.
    using OnStop = std::function<void(DisplayStreamer&, std::exception_ptr)>;

    /// Throws, with words for the user, when the display cannot be captured or encoded.
    DisplayStreamer(const Services& services, const Options& options, Output output, OnStop onStop);
    ~DisplayStreamer();

    /// A streamer that was stopped does not capture again.
    Base::Task<> start();

    /// Once it has ended, neither `output` nor `onStop` is called again.
    Base::Task<> stop();

    /// Sound takes its share out of the video's bit rate. Does nothing without an audio encoder.
    Base::Task<> setCapturesAudio(bool isOn);

    /// Encodes the last image again, as a keyframe. Any thread; returns at once.
    void requestKeyframe();

    [[nodiscard]] std::uint32_t displayID() const { return options_.displayID; }
    /// The display's mode when the streamer was made.
    [[nodiscard]] const std::optional<DisplayMode>& displayMode() const { return displayMode_; }
    [[nodiscard]] int width() const { return size_.width; }
    [[nodiscard]] int height() const { return size_.height; }
    [[nodiscard]] int frameRate() const { return frameRate_; }
    [[nodiscard]] bool isCapturing() const { return isCapturing_; }
    [[nodiscard]] bool capturesAudio() const { return capturesAudio_; }
    [[nodiscard]] AudioEncoder* audioEncoder() const { return options_.audioEncoder; }

private:
    [[nodiscard]] int videoBitRate() const;
    void startSound();
    void tearDown();
    void postToPipeline(std::function<void(VideoPipeline&)> job);

    Platform::SoundCapture& soundCapture_;
    const Options options_;
    const Output output_;
    const std::optional<DisplayMode> displayMode_;
    Base::PixelSize size_;
    int frameRate_ = 0;
    bool capturesAudio_ = false;
    bool isCapturing_ = false;
    std::unique_ptr<Platform::ScreenStream> screen_;
    /// Dropped at the stop. Jobs reach it through `weakPipeline_`, which never changes and so serves any thread.
    std::shared_ptr<VideoPipeline> pipeline_;
    std::weak_ptr<VideoPipeline> weakPipeline_;
    std::unique_ptr<Platform::SoundStream> sound_;
};

} // namespace Cavuno

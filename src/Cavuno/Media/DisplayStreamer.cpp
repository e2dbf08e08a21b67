/*
 * Runs one capture from setup to teardown. The constructor settles size, frame rate and bit rate,
 * opens the screen stream and builds the pipeline on it; `start` then sets the picture and the
 * sound going. Both send their messages through the same `output_`. Later requests reach the
 * pipeline as jobs on the screen's executor, and `stop` and the destructor share one teardown.
 */
#include "Cavuno/Media/DisplayStreamer.h"

#include "Base/Allocator.h"
#include "Base/Log.h"
#include "Base/Strings.h"
#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/VideoPipeline.h"
#include "Platform/SoundCapture.h"
#include "WimbraKit/Media/AudioFormat.h"
#include "WimbraKit/Media/CaptureSize.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "capture"};

constexpr auto keyframeInterval = 2s;

} // namespace

std::optional<DisplayMode> DisplayMode::current(const Platform::Displays& displays, std::uint32_t displayID) {
    const std::optional<Platform::Display> display = displays.find(displayID);
    if (!display) {
        return std::nullopt;
    }
    return DisplayMode{display->pixelSize.width, display->pixelSize.height, display->bounds.size(), display->rotation};
}

DisplayStreamer::DisplayStreamer(const Services& services, const Options& options, Output output, OnStop onStop)
    : soundCapture_(services.soundCapture),
      options_(options),
      output_(std::move(output)),
      displayMode_(DisplayMode::current(services.displays, options.displayID)),
      capturesAudio_(options.capturesAudio && options.audioEncoder) {
    const std::optional<Platform::Display> display = services.displays.find(options.displayID);
    if (!display) {
        throw std::runtime_error(Base::localized("The display is no longer connected."));
    }
    const auto size = CaptureSize::forSession(display->pixelSize.width, display->pixelSize.height, options.videoRequest,
                                              options.codec, options.maxHeight);
    size_ = {size.width, size.height};
    // A rate given in the options wins over the derived one. It must be set before the
    // configuration below, because `videoBitRate` reads it.
    frameRate_ = options.frameRate.value_or(VideoRequest::frameRate(options.videoRequest, display->refreshRate));

    const VideoEncoderConfig config{
        .codec = options.codec,
        .width = size_.width,
        .height = size_.height,
        .bitRate = videoBitRate(),
        .frameRate = frameRate_,
        .keyframeInterval = keyframeInterval,
        .chroma444 = VideoRequest::chroma444(options.videoRequest, options.codec),
    };
    screen_ = services.screenCapture.open(options.displayID, size_);
    // The pipeline keeps a reference to the screen stream, so the stream is opened first and must
    // stay until the pipeline is gone.
    pipeline_ = std::make_shared<VideoPipeline>(
        *screen_, services.compression, options.displayID, config, output_,
        [this, onStop = std::move(onStop)](std::exception_ptr error) { onStop(*this, std::move(error)); });
    weakPipeline_ = pipeline_;
}

DisplayStreamer::~DisplayStreamer() {
    tearDown();
}

Base::Task<> DisplayStreamer::start() {
    // A call during a capture does not start the pipeline or the sound a second time.
    if (pipeline_ && !isCapturing_) {
        pipeline_->start();
        if (capturesAudio_) {
            startSound();
        }
    }
    isCapturing_ = true;
    const VideoRequest request = options_.videoRequest.value_or(VideoRequest{});
    logger.notice("Capture started on display {} at {}x{} for a {}x{} panel, {} at {} fps", displayID(), width(),
                  height(), request.panelWidth, request.panelHeight, nameOf(options_.codec), frameRate_);
    co_return;
}

Base::Task<> DisplayStreamer::stop() {
    tearDown();
    co_return;
}

Base::Task<> DisplayStreamer::setCapturesAudio(bool isOn) {
    // Without an encoder the wish counts as off, which equals the current state, so the call ends
    // at the next check.
    const bool isWanted = isOn && options_.audioEncoder;
    if (isWanted == capturesAudio_ || !pipeline_) {
        co_return;
    }
    try {
        if (!isWanted) {
            // Before the capture runs, only the flag below changes, and `start` opens the sound.
            sound_.reset();
        } else if (isCapturing_) {
            startSound();
        }
    } catch (const std::exception& error) {
        logger.error("Audio capture {} failed: {}", isWanted ? "on" : "off", error.what());
        // The flag and the video's bit rate stay as they were, since the sound did not change.
        co_return;
    }
    capturesAudio_ = isWanted;
    // The rate is worked out here, on the main thread and after the flag was set, because
    // `videoBitRate` reads the flag. The job carries only the number.
    postToPipeline([bitRate = videoBitRate()](VideoPipeline& pipeline) { pipeline.setBitRate(bitRate); });
    logger.notice("Audio capture {}", isWanted ? "on" : "off");
}

void DisplayStreamer::requestKeyframe() {
    // The job runs on the capture thread. After a stop it finds no pipeline and does nothing.
    postToPipeline(&VideoPipeline::encodeKeyframe);
}

int DisplayStreamer::videoBitRate() const {
    // The option covers picture and sound together, so the picture gets what Opus leaves of it.
    const int budget = options_.bitRate - (capturesAudio_ ? AudioFormat::opusBitrate : 0);
    return VideoRequest::bitRate(budget, options_.videoRequest, frameRate_);
}

void DisplayStreamer::startSound() {
    // This runs on the sound thread. The clock is read once for a chunk, before encoding, however
    // many messages come of it. The callback uses the streamer and its encoder, so `sound_` must
    // go before either does.
    sound_ = soundCapture_.start([this](const Platform::PlanarSamples& chunk) {
        const std::uint64_t now = wallClockMicros();
        for (Message& message : options_.audioEncoder->encode(chunk, now)) {
            output_(std::move(message));
        }
    });
}

void DisplayStreamer::tearDown() {
    isCapturing_ = false;
    // By its destruction a stopped streamer may have a successor, whose sound a second reset would disturb.
    if (!pipeline_) {
        return;
    }
    // The order matters: the screen closes first, because the pipeline may only be destroyed once
    // no capture job can use it. The stream object itself is kept, since `postToPipeline` still
    // asks it for its executor.
    screen_->close();
    pipeline_.reset();
    sound_.reset();
    if (options_.audioEncoder) {
        // The encoder belongs to the session and lives on, so it is reset, not destroyed. That
        // waits until the sound is gone, whose callback feeds it.
        options_.audioEncoder->reset();
    }
    Base::returnFreedMemory();
}

void DisplayStreamer::postToPipeline(std::function<void(VideoPipeline&)> job) {
    screen_->executor().post([weakPipeline = weakPipeline_, job = std::move(job)] {
        // Holding the pointer keeps the pipeline alive until the job is done.
        if (const std::shared_ptr<VideoPipeline> pipeline = weakPipeline.lock()) {
            job(*pipeline);
        }
    });
}

} // namespace Cavuno

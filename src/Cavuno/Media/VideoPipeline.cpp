/*
 * Turns changes on the screen into numbered video messages, driven by one timer. A change sets
 * `grabAt_`; `advance` does what `nextWork` says is due, and the encoder hands its frame to
 * `deliver`. A failed encode goes to `recover`, which retries, rebuilds the encoder or gives up.
 * An empty `encoder_` marks the end: from then on nothing is scheduled or encoded.
 */
#include "Cavuno/Media/VideoPipeline.h"

#include "Base/Log.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "capture"};

constexpr std::uint32_t framesPerLogLine = 300;

// The error must hold a `std::exception`; another type would be thrown on to the caller.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    }
}

} // namespace

VideoPipeline::VideoPipeline(Platform::ScreenStream& screen, Platform::VideoCompression& compression,
                             std::uint32_t displayID, const VideoEncoderConfig& config, Output output, OnStop onStop)
    : screen_(screen),
      executor_(screen.executor()),
      compression_(compression),
      displayID_(displayID),
      encoderConfig_(config),
      output_(std::move(output)),
      onStop_(std::move(onStop)),
      pacer_(config.frameRate) {
    makeEncoder();
    if (encoderConfig_.chroma444 && !encoder_->chroma444()) {
        logger.notice("Encoder refused 4:4:4, capturing 4:2:0");
        // A later rebuild then asks for what the encoder granted.
        encoderConfig_.chroma444 = false;
    }
}

void VideoPipeline::start() {
    screen_.start({
        .onChange = [this] { screenChanged(); },
        .onStop = [this](std::exception_ptr error) { screenStopped(std::move(error)); },
    });
}

void VideoPipeline::encodeKeyframe() {
    // If there is no image yet, the flag waits for the first one.
    needsKeyframe_ = true;
    encode(wallClockMicros());
    // Encoding may have moved the time of the next repeat or retry, so the timer is set anew.
    advance();
}

void VideoPipeline::setBitRate(int bitRate) {
    // Kept in the configuration too, so that a rebuilt encoder starts at this rate.
    encoderConfig_.bitRate = bitRate;
    if (encoder_) {
        encoder_->setBitRate(bitRate);
    }
}

void VideoPipeline::makeEncoder() {
    encoder_.emplace(compression_, encoderConfig_, [this](EncodedFrame frame) { deliver(std::move(frame)); });
}

void VideoPipeline::screenChanged() {
    // Changes that come while a grab is pending need no grab of their own, since that one will see
    // them as well.
    if (encoder_ && !grabAt_) {
        grabAt_ = pacer_.schedule(std::max(executor_.now(), encoder_->schedule().notBefore));
        advance();
    }
}

void VideoPipeline::screenStopped(std::exception_ptr error) {
    logger.error("Capture stopped: {}", describe(error));
    // After `giveUp` the encoder is already gone, so `onStop_` is not called a second time.
    if (encoder_) {
        encoder_.reset();
        onStop_(std::move(error));
    }
}

/// Does what is due, and sets the timer for what comes next. A still screen leaves no timer.
void VideoPipeline::advance() {
    // The old timer goes first, so at most one is pending.
    timer_.release();
    if (const auto due = nextWork(); due && *due <= executor_.now()) {
        const std::uint64_t capturedMicros = wallClockMicros();
        // Without a pending grab, what is due is a retry or a repeat, and the last image is
        // encoded again.
        if (std::exchange(grabAt_, std::nullopt)) {
            lastImage_ = screen_.grab();
            grabbedMicros_ = capturedMicros;
        }
        encode(capturedMicros);
    }
    // Asked again, because the encode may have set a retry or ended the capture.
    if (const auto due = nextWork()) {
        timer_ = executor_.postAt(*due, [this] { advance(); });
    }
}

std::optional<Base::Instant> VideoPipeline::nextWork() const {
    if (!encoder_) {
        return std::nullopt;
    }
    // A pending grab comes before a retry or repeat, as it replaces their image. Before the first
    // image only a grab can be due.
    if (grabAt_ || !lastImage_) {
        return grabAt_;
    }
    return retryAt_ ? retryAt_ : encoder_->schedule().repeatAt;
}

void VideoPipeline::encode(std::uint64_t capturedMicros) {
    if (!encoder_ || !lastImage_) {
        return;
    }
    const Base::Instant now = executor_.now();
    // Time stamps must rise from frame to frame. If the last was 500 ms and the clock still says
    // 500, this frame gets 501.
    const Base::Instant pts = lastPTS_ && now <= *lastPTS_ ? *lastPTS_ + 1ms : now;
    // Cleared before the attempt; `recover` sets it again if this one fails too.
    retryAt_.reset();
    try {
        encoding_ = {};
        encoder_->encode(*lastImage_, pts, needsKeyframe_, capturedMicros);
        // Cleared only after success, so a keyframe that failed is retried as a keyframe.
        needsKeyframe_ = false;
        lastPTS_ = pts;
        recovery_.encoded();
    } catch (const VideoEncoder::Failure& failure) {
        logger.error("Encode failed: {}", failure.status);
        recover(failure.status);
    } catch (const std::exception& error) {
        logger.error("Encode failed: {}", error.what());
        recover(0);
    }
}

void VideoPipeline::recover(int status) {
    // Set for all outcomes. After giving up it has no effect, because `nextWork` looks at the
    // encoder first.
    retryAt_ = executor_.now() + pacer_.interval();
    switch (recovery_.failed(status == Platform::CompressionError::invalidSession)) {
    case EncoderRecovery::Action::retry: break;
    case EncoderRecovery::Action::giveUp: giveUp(status); break;
    case EncoderRecovery::Action::rebuild:
        try {
            makeEncoder();
            // A new encoder has no earlier frame to build on.
            needsKeyframe_ = true;
            logger.notice("Encoder rebuilt after status {}", status);
        } catch (const std::exception& error) {
            logger.error("Encoder rebuild failed: {}", error.what());
            giveUp(status);
        }
        break;
    }
}

void VideoPipeline::giveUp(int status) {
    // Emptied before `onStop_` is called, so a later stop of the screen is not reported again.
    encoder_.reset();
    logger.error("Encoder keeps failing ({}), stopping capture on display {}", status, displayID_);
    onStop_(std::make_exception_ptr(VideoEncoder::Failure(VideoEncoder::Failure::Kind::encode, status)));
}

void VideoPipeline::deliver(EncodedFrame frame) {
    // Read now, since the data is moved into the message below.
    const std::size_t size = frame.data.size();
    const VideoFrameHeader header{displayID_, sequence_++, frame.context, frame.isKeyframe, frame.codec};
    // Measured before the output, so that sending does not count as encoding.
    const double encoding = encoding_.lap();
    output_(Messages::VideoFrame{header, std::move(frame.data)});
    if (encoding_.isRunning()) {
        logger.debug("Stages of frame {}: encoding {:.2f} ms{}", header.ptsMicros, encoding,
                     header.ptsMicros == grabbedMicros_ ? ", of a new image" : "");
    }
    // Numbers start at 0, so the first frame is logged, then 300, 600 and so on.
    if (header.sequence % framesPerLogLine == 0) {
        logger.notice("Frame {} display {} keyframe {} {} bytes", header.sequence, displayID_, header.isKeyframe, size);
    }
}

} // namespace Cavuno

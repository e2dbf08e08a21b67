/*
 * Opens a platform compressor with settings derived from the configuration, passes each image
 * through it, and hands the result to the output in start-code form. Platform errors from opening
 * and compressing become a `Failure`, whose kind tells the two apart. After a fallback `codec_`
 * differs from the codec in `config_`, so whatever depends on the real stream must use `codec_`.
 */
#include "WimbraKit/Media/VideoEncoder.h"

#include "Base/Log.h"
#include "Base/Strings.h"
#include "WimbraKit/Media/AnnexB.h"

namespace WimbraKit {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "capture"};

// Stands in for a platform status where the compressor reported no error but the frame is missing.
constexpr int frameLostStatus = -1;

// The codec is passed separately because the fallback opens with another one than `config.codec`.
Platform::CompressionSettings settings(const VideoEncoderConfig& config, VideoCodec codec) {
    const VideoColor::VUI vui = config.color.vui();
    const bool hasInterval = config.keyframeInterval > 0s;
    return {
        .standard = standardOf(codec),
        .size = {config.width, config.height},
        .bitRate = config.bitRate,
        .frameRate = config.frameRate,
        .keyframeInterval = hasInterval ? std::optional(Base::toDuration(config.keyframeInterval)) : std::nullopt,
        .colourPrimaries = vui.colourPrimaries,
        .transferCharacteristics = vui.transferCharacteristics,
        .matrixCoefficients = vui.matrixCoefficients,
        .prioritizeSpeed = config.prioritizeSpeed,
    };
}

} // namespace

Platform::VideoStandard standardOf(VideoCodec codec) {
    return codec == VideoCodec::hevc ? Platform::VideoStandard::hevc : Platform::VideoStandard::h264;
}

std::string_view nameOf(VideoCodec codec) {
    return codec == VideoCodec::hevc ? "HEVC" : "H.264";
}

VideoEncoder::Failure::Failure(Kind kind, int status)
    : std::runtime_error(kind == Kind::session ? Base::localized("The video encoder couldn’t be started ({}).", status)
                                               : Base::localized("The video encoder failed ({}).", status)),
      kind(kind),
      status(status) {}

VideoEncoder::VideoEncoder(Platform::VideoCompression& compression, const VideoEncoderConfig& config, Output output)
    : config_(config), codec_(config.codec), output_(std::move(output)) {
    // Opening comes before the logging, so that the log names the codec that was really opened. If
    // it throws, no encoder object comes into being, so the compressor is set in every encoder
    // that was constructed.
    open(compression);
    logger.info("encoder {} {}x{} {} bit/s", nameOf(codec_), config.width, config.height, config.bitRate);
    logger.info("encoder color {}/{}/{} fullRange={}", config.color.primaries(), VideoColor::transferFunction,
                VideoColor::yCbCrMatrix, config.color.fullRange);
}

void VideoEncoder::open(Platform::VideoCompression& compression) {
    try {
        compressor_ = compression.makeCompressor(settings(config_, codec_));
    } catch (const Platform::CompressionError& error) {
        // This ends the recursion: the fallback sets H.264 before it calls again, so a second
        // failure lands here and throws.
        if (codec_ == VideoCodec::h264) {
            throw Failure(Failure::Kind::session, error.status);
        }
        logger.error("low-latency HEVC encoder unavailable ({}), using H.264", error.status);
        codec_ = VideoCodec::h264;
        open(compression);
    }
}

void VideoEncoder::encode(const Platform::VideoImage& image, Base::Instant presentationTime, bool forceKeyframe,
                          std::uint64_t context) {
    std::optional<Platform::CompressedFrame> frame;
    try {
        frame = compressor_->compress(image, presentationTime, forceKeyframe);
    } catch (const Platform::CompressionError& error) {
        throw Failure(Failure::Kind::encode, error.status);
    }
    // Taken for a success, a lost keyframe would leave the viewer waiting with nobody to ask again.
    if (frame ? frame->units.empty() : forceKeyframe) {
        throw Failure(Failure::Kind::encode, frameLostStatus);
    }
    if (frame) {
        // The context goes back untouched, so the caller can match the frame to its image.
        output_({AnnexB::fromAVCC(frame->units, frame->parameterSets), frame->isKeyframe, codec_, context});
    }
}

void VideoEncoder::setMaxAllowedFrameQP(std::optional<int> quantizer) {
    try {
        compressor_->setMaxQuantizer(quantizer);
    } catch (const Platform::CompressionError& error) {
        // A rejected limit is only logged and encoding goes on without the change. In the log, -1
        // means that the limit was to be lifted.
        logger.error("MaxAllowedFrameQP {} rejected: {}", quantizer.value_or(-1), error.status);
    }
}

} // namespace WimbraKit

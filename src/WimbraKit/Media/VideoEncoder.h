#pragma once

#include "Platform/VideoCompression.h"
#include "WimbraKit/Media/VideoColor.h"
#include "WimbraKit/Protocol/VideoRequest.h"

#include <functional>

namespace WimbraKit {

[[nodiscard]] Platform::VideoStandard standardOf(VideoCodec codec);
/// "H.264" or "HEVC".
[[nodiscard]] std::string_view nameOf(VideoCodec codec);

struct VideoEncoderConfig {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    /// In bits a second.
    int bitRate = 0;
    int frameRate = 0;
    /// Zero or less for keyframes on request only.
    Base::Seconds keyframeInterval{};
    VideoColor color;
    bool prioritizeSpeed = false;
    /// A wish that is always granted: no compressor here holds a frame back.
    bool lowLatency = true;
    bool chroma444 = false;

    bool operator==(const VideoEncoderConfig&) const = default;
};

struct EncodedFrame {
    /// One access unit in start-code form; the parameter sets come first on a keyframe.
    Base::Bytes data;
    bool isKeyframe = false;
    VideoCodec codec = VideoCodec::h264;
    /// What was passed in with the image.
    std::uint64_t context = 0;
};

/// Turns images into a low-latency byte stream. Used from one thread at a time, on which it also calls `output`,
/// before `encode` returns; so there is never a pending frame to flush.
class VideoEncoder {
public:
    struct Failure : std::runtime_error {
        enum class Kind { session, encode };

        Failure(Kind kind, int status);

        Kind kind;
        int status;
    };

    using Output = std::function<void(EncodedFrame)>;

    /// Falls back to H.264 when there is no HEVC encoder. Throws a `Failure` of the kind `session`.
    VideoEncoder(Platform::VideoCompression& compression, const VideoEncoderConfig& config, Output output);

    [[nodiscard]] const VideoEncoderConfig& config() const { return config_; }
    /// The codec really used.
    [[nodiscard]] VideoCodec codec() const { return codec_; }
    /// Whether 4:4:4 was accepted. It never is: compressors take 4:2:0 images only.
    [[nodiscard]] bool chroma444() const { return false; }

    /// Gives no frame when the viewer already has this picture, unless a keyframe is forced.
    /// Throws a `Failure` of the kind `encode`, also for a frame that was taken and then lost.
    void encode(const Platform::VideoImage& image, Base::Instant presentationTime, bool forceKeyframe,
                std::uint64_t context);

    [[nodiscard]] Platform::CompressionSchedule schedule() const { return compressor_->schedule(); }

    void setBitRate(int bitRate) { compressor_->setBitRate(bitRate); }
    void setMaxAllowedFrameQP(std::optional<int> quantizer);

private:
    void open(Platform::VideoCompression& compression);

    VideoEncoderConfig config_;
    VideoCodec codec_;
    std::unique_ptr<Platform::VideoCompressor> compressor_;
    Output output_;
};

} // namespace WimbraKit

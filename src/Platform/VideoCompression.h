#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"
#include "Base/Geometry.h"
#include "Platform/VideoImage.h"
#include "Platform/VideoStandard.h"

#include <memory>
#include <stdexcept>

namespace Platform {

struct CompressionError : std::runtime_error {
    /// The status of a compressor that is of no further use.
    static constexpr int invalidSession = -12903;

    explicit CompressionError(int status) : std::runtime_error("the video codec failed"), status(status) {}

    int status;
};

struct CompressionSettings {
    VideoStandard standard = VideoStandard::h264;
    Base::PixelSize size;
    /// In bits a second.
    int bitRate = 0;
    int frameRate = 0;
    /// Absent for keyframes on request only.
    std::optional<Base::Duration> keyframeInterval;
    /// The stream's colour tags, as the code points of ITU-T H.273. The range is that of the images: limited.
    int colourPrimaries = 1;
    int transferCharacteristics = 13;
    int matrixCoefficients = 1;
    bool prioritizeSpeed = false;

    bool operator==(const CompressionSettings&) const = default;
};

/// A view into the compressor, valid until its next call.
struct CompressedFrame {
    /// NAL units, each behind its length in four big-endian bytes.
    Base::ByteView units;
    /// Empty unless this is a keyframe.
    std::span<const Base::Bytes> parameterSets;
    bool isKeyframe = false;
};

/// When a compressor would like its next image.
struct CompressionSchedule {
    /// A changed image before this would overrun the bit rate, however coarsely it was coded.
    Base::Instant notBefore;
    /// If nothing has changed by then, the same image again gives a frame that improves the viewer's picture.
    std::optional<Base::Instant> repeatAt;
};

/// One real-time video stream: each image comes out at once and in order, as High profile 4:2:0 for H.264.
/// Used from one thread at a time.
class VideoCompressor {
public:
    virtual ~VideoCompressor() = default;

    /// Nothing when the viewer already has this picture. Times increase. Throws `CompressionError`.
    [[nodiscard]] virtual std::optional<CompressedFrame> compress(const VideoImage& image, Base::Instant time,
                                                                  bool forceKeyframe) = 0;

    [[nodiscard]] virtual CompressionSchedule schedule() const = 0;

    virtual void setBitRate(int bitRate) = 0;

    /// Sets or lifts the limit on how coarse a frame may be. Throws `CompressionError` for a value out of range.
    virtual void setMaxQuantizer(std::optional<int> quantizer) = 0;
};

/// Makes compressors. Thread-safe.
class VideoCompression {
public:
    virtual ~VideoCompression() = default;

    /// Throws `CompressionError`, also for a standard that this computer cannot encode.
    [[nodiscard]] virtual std::unique_ptr<VideoCompressor> makeCompressor(const CompressionSettings& settings) = 0;
};

} // namespace Platform

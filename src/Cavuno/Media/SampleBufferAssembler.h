#pragma once

#include "Base/Log.h"
#include "WimbraKit/Protocol/Records.h"

#include <memory>

namespace Cavuno {

/// What a decoder must know about a stream before its first picture.
struct VideoFormat {
    WimbraKit::VideoCodec codec = WimbraKit::VideoCodec::h264;
    std::vector<Base::Bytes> parameterSets;

    bool operator==(const VideoFormat&) const = default;
};

/// One frame that a `DisplayLayer` can decode and show at once.
struct SampleBuffer {
    std::shared_ptr<const VideoFormat> format;
    /// NAL units, each behind its length in four big-endian bytes.
    Base::Bytes avcc;
    std::int64_t ptsMicros = 0;
    bool isKeyframe = false;
    /// Since it was assembled, for the debug log.
    Base::StageClock stages;
};

/// Turns received video frames into sample buffers, and holds back those that could not be decoded.
/// The client session owns one and uses it on the main thread.
class SampleBufferAssembler {
public:
    /// While it is set only keyframes pass. The session sets it after a loss; an accepted keyframe clears it.
    bool needsKeyframe = true;

    /// Nothing when the frame cannot be shown.
    [[nodiscard]] std::optional<SampleBuffer> assemble(const WimbraKit::VideoFrameHeader& header, Base::ByteView data);

    /// Whether the last keyframe accepted was HEVC 4:4:4.
    [[nodiscard]] bool isChroma444() const { return isChroma444_; }

private:
    std::shared_ptr<const VideoFormat> format_;
    bool isChroma444_ = false;
};

} // namespace Cavuno

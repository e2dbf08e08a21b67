#pragma once

#include "Cavuno/Media/DisplayLayer.h"
#include "WimbraKit/Protocol/Message.h"

namespace Cavuno {

/// Takes a session's video frames to its display layer, and asks for a keyframe when the stream has a gap.
/// The client session owns it; main thread only.
class VideoReceiver {
public:
    VideoReceiver(Base::Executor& executor, Platform::VideoDecoding& decoding, std::function<void()> sendRequest);

    [[nodiscard]] DisplayLayer& layer() { return layer_; }
    [[nodiscard]] bool isChroma444() const { return assembler_.isChroma444(); }

    /// Answers false for a frame that cannot be decoded, such as one that builds on a lost one.
    [[nodiscard]] bool show(const WimbraKit::Messages::VideoFrame& frame);

    /// Another stream begins, whose first keyframe is due.
    void restart() { assembler_.needsKeyframe = true; }

    /// Frames were lost. However often that happens, it asks at most every half second.
    void requestKeyframe();
    /// The connection was interrupted. Only a later frame would show a gap, and a still screen sends none.
    void suspectLoss() { mayHaveLostFrames_ = true; }
    /// Asks for the keyframe that has not come, or for one to end the suspicion or to restart a failed decoder.
    void remind();

private:
    Base::Executor& executor_;
    const std::function<void()> sendRequest_;
    DisplayLayer layer_;
    SampleBufferAssembler assembler_;
    bool awaitingKeyframe_ = false;
    bool mayHaveLostFrames_ = false;
    Base::Instant lastKeyframeRequest_;
};

} // namespace Cavuno

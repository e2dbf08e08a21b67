/*
 * Passes frames through the assembler to the display layer, and remembers whether a keyframe is
 * owed or a loss suspected.
 */
#include "Cavuno/Viewer/VideoReceiver.h"

#include "Cavuno/Viewer/ClientLog.h"

namespace Cavuno {
namespace {

/// Keyframes are large, and asking for each loss would feed the congestion that caused it.
constexpr auto keyframeRequestGap = 500ms;

} // namespace

// The last request is set a second back, beyond the gap of half a second, so that the first loss
// can ask at once.
VideoReceiver::VideoReceiver(Base::Executor& executor, Platform::VideoDecoding& decoding,
                             std::function<void()> sendRequest)
    : executor_(executor),
      sendRequest_(std::move(sendRequest)),
      layer_(executor, decoding),
      lastKeyframeRequest_(executor.now() - 1s) {}

bool VideoReceiver::show(const WimbraKit::Messages::VideoFrame& frame) {
    // A frame has come, so the assembler can now tell a gap by itself.
    mayHaveLostFrames_ = false;
    if (const auto failure = layer_.failure()) {
        clientSessionLog.error("Renderer failed: {}", *failure);
        layer_.flush();
        restart();
        sendRequest_();
    }
    auto sample = assembler_.assemble(frame.header, frame.data);
    if (!sample) {
        return false;
    }
    layer_.enqueue(std::move(*sample));
    if (frame.header.isKeyframe) {
        awaitingKeyframe_ = false;
    }
    return true;
}

void VideoReceiver::requestKeyframe() {
    awaitingKeyframe_ = true;
    restart();
    // Losses at 0, 200 and 600 ms ask at 0 and 600. A request held back is not forgotten:
    // `awaitingKeyframe_` stays set, and a later `remind` tries again.
    if (const Base::Instant now = executor_.now(); now - lastKeyframeRequest_ > keyframeRequestGap) {
        lastKeyframeRequest_ = now;
        sendRequest_();
    }
}

void VideoReceiver::remind() {
    if (awaitingKeyframe_ || mayHaveLostFrames_ || layer_.failure()) {
        requestKeyframe();
    }
}

} // namespace Cavuno

#pragma once

#include "WimbraKit/Protocol/Message.h"

#include <deque>
#include <utility>

namespace WimbraKit {

/// Decides what a host session sends next, and what it sheds when the connection cannot keep up. The order is strict:
/// control messages, audio, the rest of the video frame being sent, then whole video frames.
///
/// A value without lock or clock; the session's outbox owns it and serialises every call.
class SendQueue {
public:
    static constexpr std::size_t maxPendingAudioFrames = 10;

    /// A control message or an audio frame, to be sent as it is.
    struct MessageItem {
        Message message;
        bool operator==(const MessageItem&) const = default;
    };
    /// A whole frame, to be cut into datagrams and handed back through `start`.
    struct VideoFrameItem {
        Message message;
        bool operator==(const VideoFrameItem&) const = default;
    };
    struct VideoFragmentItem {
        Base::Bytes datagram;
        bool isLast = false;
        bool operator==(const VideoFragmentItem&) const = default;
    };
    using Item = std::variant<MessageItem, VideoFrameItem, VideoFragmentItem>;

    struct Stats {
        std::int64_t audioSent = 0;
        std::int64_t audioDropped = 0;
        std::uint64_t maxAudioWaitMicros = 0;
        std::int64_t videoDropped = 0;
        bool operator==(const Stats&) const = default;
    };

    /// With `keyframesExempt`, waiting keyframes do not count, and the limit grows by the size of the last one sent.
    SendQueue(std::size_t maxPendingVideoBytes, bool keyframesExempt)
        : maxPendingVideoBytes_(maxPendingVideoBytes), keyframesExempt_(keyframesExempt) {}

    /// Answers false when a video frame was dropped. Every later delta frame is then dropped too, until a keyframe.
    bool enqueue(Message message, std::uint64_t nowMicros);

    [[nodiscard]] std::optional<Item> next(std::uint64_t nowMicros);

    /// Whether an audio frame that came now would be the next item: then it may go without queueing. `countSentAudio`
    /// counts one that did.
    [[nodiscard]] bool isAudioNext() const { return control_.empty() && audio_.empty(); }
    void countSentAudio() { ++stats_.audioSent; }

    /// The size of what `next` would give now, if that is a fragment.
    [[nodiscard]] std::optional<std::size_t> nextFragmentBytes() const;

    void start(std::vector<Base::Bytes> fragments);
    void dropCurrentFrame() { fragments_.clear(); }

    /// True once between two keyframes, when the backlog that caused dropping has cleared: time to force a keyframe.
    [[nodiscard]] bool drained();

    [[nodiscard]] const Stats& stats() const { return stats_; }
    Stats takeStats() { return std::exchange(stats_, {}); }
    [[nodiscard]] bool keyframesExempt() const { return keyframesExempt_; }

private:
    struct WaitingAudio {
        Message message;
        std::uint64_t enqueuedMicros;
    };

    bool enqueueVideo(Messages::VideoFrame frame);
    void enqueueAudio(Message message, std::uint64_t nowMicros);
    [[nodiscard]] Message takeAudio(std::uint64_t nowMicros);
    [[nodiscard]] Message takeVideo();
    [[nodiscard]] bool isOverLimit() const;

    std::size_t maxPendingVideoBytes_;
    bool keyframesExempt_;
    Stats stats_;
    std::deque<Message> control_;
    std::deque<WaitingAudio> audio_;
    std::deque<Messages::VideoFrame> video_;
    std::deque<Base::Bytes> fragments_;
    std::size_t pendingVideoBytes_ = 0;
    std::size_t pendingKeyframeBytes_ = 0;
    std::size_t lastKeyframeBytes_ = 0;
    bool dropping_ = false;
    bool keyframeRequested_ = false;
};

} // namespace WimbraKit

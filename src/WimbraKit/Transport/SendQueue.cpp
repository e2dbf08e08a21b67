#include "WimbraKit/Transport/SendQueue.h"

#include <algorithm>

namespace WimbraKit {
namespace {

template <typename T>
T takeFirst(std::deque<T>& queue) {
    T first = std::move(queue.front());
    queue.pop_front();
    return first;
}

} // namespace

bool SendQueue::enqueue(Message message, std::uint64_t nowMicros) {
    if (auto* frame = message.as<Messages::VideoFrame>()) {
        return enqueueVideo(std::move(*frame));
    }
    if (message.as<Messages::AudioFrame>()) {
        enqueueAudio(std::move(message), nowMicros);
    } else {
        control_.push_back(std::move(message));
    }
    return true;
}

std::optional<SendQueue::Item> SendQueue::next(std::uint64_t nowMicros) {
    if (!control_.empty()) {
        return MessageItem{takeFirst(control_)};
    }
    if (!audio_.empty()) {
        return MessageItem{takeAudio(nowMicros)};
    }
    if (!fragments_.empty()) {
        return VideoFragmentItem{.datagram = takeFirst(fragments_), .isLast = fragments_.empty()};
    }
    if (!video_.empty()) {
        return VideoFrameItem{takeVideo()};
    }
    return std::nullopt;
}

std::optional<std::size_t> SendQueue::nextFragmentBytes() const {
    if (!control_.empty() || !audio_.empty() || fragments_.empty()) {
        return std::nullopt;
    }
    return fragments_.front().size();
}

void SendQueue::start(std::vector<Base::Bytes> fragments) {
    fragments_.assign(std::make_move_iterator(fragments.begin()), std::make_move_iterator(fragments.end()));
}

bool SendQueue::drained() {
    if (!dropping_ || keyframeRequested_ || isOverLimit()) {
        return false;
    }
    keyframeRequested_ = true;
    return true;
}

bool SendQueue::enqueueVideo(Messages::VideoFrame frame) {
    if (frame.header.isKeyframe) {
        dropping_ = false;
        keyframeRequested_ = false;
        pendingKeyframeBytes_ += frame.data.size();
    } else if (dropping_ || isOverLimit()) {
        dropping_ = true;
        ++stats_.videoDropped;
        return false;
    }
    pendingVideoBytes_ += frame.data.size();
    video_.push_back(std::move(frame));
    return true;
}

void SendQueue::enqueueAudio(Message message, std::uint64_t nowMicros) {
    if (audio_.size() == maxPendingAudioFrames) {
        audio_.pop_front();
        ++stats_.audioDropped;
    }
    audio_.push_back({std::move(message), nowMicros});
}

Message SendQueue::takeAudio(std::uint64_t nowMicros) {
    WaitingAudio audio = takeFirst(audio_);
    ++stats_.audioSent;
    stats_.maxAudioWaitMicros = std::max(stats_.maxAudioWaitMicros, nowMicros - audio.enqueuedMicros);
    return std::move(audio.message);
}

Message SendQueue::takeVideo() {
    Messages::VideoFrame frame = takeFirst(video_);
    pendingVideoBytes_ -= frame.data.size();
    if (frame.header.isKeyframe) {
        pendingKeyframeBytes_ -= frame.data.size();
        lastKeyframeBytes_ = frame.data.size();
    }
    return frame;
}

bool SendQueue::isOverLimit() const {
    if (keyframesExempt_) {
        return pendingVideoBytes_ - pendingKeyframeBytes_ > maxPendingVideoBytes_ + lastKeyframeBytes_;
    }
    return pendingVideoBytes_ > maxPendingVideoBytes_;
}

} // namespace WimbraKit

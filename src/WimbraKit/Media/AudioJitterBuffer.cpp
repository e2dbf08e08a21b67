/*
 * Queues audio frames by sequence number and hands out one decision per turn. `insert` measures
 * each arrival's delay, drops what is late or held already, and may raise the target depth. `next`
 * answers silence until the queue reaches that target, then moves `nextSequence_` along,
 * concealing gaps. An empty queue is concealed for a few turns before buffering starts again. Both
 * sides share the queue, the playout point and the target, and `trim` bounds the depth from
 * either.
 */
#include "WimbraKit/Media/AudioJitterBuffer.h"

#include "Base/Numbers.h"

#include <algorithm>
#include <cassert>

namespace WimbraKit {
namespace {

/// How many frames `sequence` lies after `reference`, for numbers that wrap.
std::int32_t framesAfter(std::uint32_t sequence, std::uint32_t reference) {
    // The unsigned difference wraps before it gets its sign: 2 lies 4 frames after 0xFFFFFFFE.
    return static_cast<std::int32_t>(sequence - reference);
}

/// Exact for any two values in this order, where a signed difference could overflow.
std::uint64_t excess(std::int64_t larger, std::int64_t smaller) {
    return static_cast<std::uint64_t>(larger) - static_cast<std::uint64_t>(smaller);
}

} // namespace

AudioJitterBuffer::AudioJitterBuffer(const Settings& settings)
    : settings_(settings), targetMicros_(settings.minTargetMicros) {
    assert(settings.frameMicros > 0 && settings.minTargetMicros >= settings.frameMicros && settings.jitterWindow > 0);
    settings_.maxDepthMicros = std::max(settings.maxDepthMicros, settings.maxTargetMicros);
}

void AudioJitterBuffer::insert(std::uint32_t sequence, std::uint64_t ptsMicros, Base::Bytes data,
                               std::uint64_t arrivalMicros, std::optional<RedundantAudio> previous) {
    // With the default of 50 and 1000 due next, 950 is merely late, but 949 starts a new
    // numbering.
    if (nextSequence_ && framesAfter(sequence, *nextSequence_) < -settings_.restartFrames) {
        reset();
        ++stats_.restarts;
    }
    // Measured before any frame is turned away, so late and duplicate ones count towards the
    // jitter too.
    const std::uint64_t deviation = recordTransit(ptsMicros, arrivalMicros);
    if (turnHasPassed(sequence)) {
        ++stats_.late;
        raiseTarget(withMargin(deviation));
        return;
    }
    // The first frame in time after a rebuffering raises the target by its own delay, which the
    // 95th percentile may pass over as an outlier.
    if (starved_) {
        starved_ = false;
        raiseTarget(withMargin(deviation));
    }

    const std::uint32_t predecessor = sequence - 1;
    // If the predecessor still arrives by itself later, it counts as a duplicate, or as late once
    // its turn is over.
    if (previous && !queue_.contains(predecessor) && !turnHasPassed(predecessor)) {
        queue_[predecessor] = {.data = std::move(previous->data), .ptsMicros = previous->ptsMicros};
        ++stats_.recovered;
    }
    if (queue_.contains(sequence)) {
        ++stats_.duplicates;
        return;
    }
    queue_[sequence] = {.data = std::move(data), .ptsMicros = ptsMicros};
    trim(settings_.maxDepthMicros);
}

AudioJitterBuffer::Output AudioJitterBuffer::next() {
    if (!isPlaying_) {
        if (depthMicros() < targetMicros_) {
            return Silence{};
        }
        startPlaying();
    }
    // Two frames of slack let a burst pass without loss: at a target of 40 ms, up to 80 ms stay
    // queued.
    trim(targetMicros_ + 2 * settings_.frameMicros);
    return queue_.empty() ? stall() : takeTurn();
}

void AudioJitterBuffer::reset() {
    queue_.clear();
    nextSequence_.reset();
    isPlaying_ = false;
    transits_.clear();
    p95JitterMicros_ = 0;
    turnsBelowTarget_ = 0;
    starved_ = false;
    stalledTurns_ = 0;
}

std::uint64_t AudioJitterBuffer::withMargin(std::uint64_t micros) const {
    return Base::saturatingAdd(micros, settings_.marginMicros);
}

std::uint64_t AudioJitterBuffer::targetFor(std::uint64_t micros) const {
    // Bounded before it is rounded up, because the peer's time stamps decide how large it is.
    const std::uint64_t bounded = std::min(micros, settings_.maxTargetMicros);
    // Rounds up to whole frames: 45 ms becomes 60 ms. At the default limit, 150 ms becomes 160 ms
    // and is clamped back to 150 ms.
    const std::uint64_t frames = (bounded + settings_.frameMicros - 1) / settings_.frameMicros;
    return std::clamp(frames * settings_.frameMicros, settings_.minTargetMicros, settings_.maxTargetMicros);
}

void AudioJitterBuffer::raiseTarget(std::uint64_t micros) {
    if (const std::uint64_t target = targetFor(micros); target > targetMicros_) {
        targetMicros_ = target;
        turnsBelowTarget_ = 0;
    }
}

void AudioJitterBuffer::shrinkTargetWhenCalm() {
    const std::uint64_t needed = measuredTargetMicros();
    // One turn that needs the full target starts the count again. By default a frame is dropped
    // after 500 calm turns, or ten seconds.
    if (needed >= targetMicros_) {
        turnsBelowTarget_ = 0;
    } else if (++turnsBelowTarget_ >= settings_.shrinkTurns) {
        // The largest target need not be a whole number of frames, so the last step may be a short one.
        targetMicros_ = std::max(targetMicros_ - settings_.frameMicros, needed);
        turnsBelowTarget_ = 0;
    }
}

std::uint64_t AudioJitterBuffer::recordTransit(std::uint64_t ptsMicros, std::uint64_t arrivalMicros) {
    // Contains the unknown difference between the two clocks, which cancels out when the quickest
    // transit is subtracted.
    const auto transit = static_cast<std::int64_t>(arrivalMicros - ptsMicros);
    transits_.push_back(transit);
    if (transits_.size() > settings_.jitterWindow) {
        transits_.pop_front();
    }

    rankedTransits_.assign(transits_.begin(), transits_.end());
    // For a full window of 250 this is index 236. `nth_element` reorders its input, so it works on
    // a copy and `transits_` stays in order of arrival.
    const auto p95 = rankedTransits_.begin() + (std::ssize(rankedTransits_) - 1) * 95 / 100;
    std::ranges::nth_element(rankedTransits_, p95);
    const std::int64_t quickest = std::ranges::min(rankedTransits_);
    p95JitterMicros_ = excess(*p95, quickest);
    raiseTarget(withMargin(p95JitterMicros_));
    return excess(transit, quickest);
}

bool AudioJitterBuffer::turnHasPassed(std::uint32_t sequence) const {
    return nextSequence_ && framesAfter(sequence, *nextSequence_) < 0;
}

std::uint32_t AudioJitterBuffer::oldestSequence() const {
    // The queue must not be empty. Its first key need not be the oldest: across the wrap,
    // 0xFFFFFFFF comes before 0 but is sorted last.
    std::uint32_t oldest = queue_.begin()->first;
    for (const auto& [sequence, packet] : queue_) {
        if (framesAfter(oldest, sequence) > 0) {
            oldest = sequence;
        }
    }
    return oldest;
}

void AudioJitterBuffer::trim(std::uint64_t limitMicros) {
    while (depthMicros() > limitMicros) {
        const std::uint32_t oldest = oldestSequence();
        queue_.erase(oldest);
        // Moves the playout point past the dropped frame, so that its turn is not concealed later.
        nextSequence_ = oldest + 1;
        ++stats_.trimmed;
    }
}

void AudioJitterBuffer::startPlaying() {
    isPlaying_ = true;
    if (const std::uint32_t oldest = oldestSequence(); !turnHasPassed(oldest)) {
        nextSequence_ = oldest;
    }
}

AudioJitterBuffer::Output AudioJitterBuffer::takeTurn() {
    // Sound came back before the stall limit, so the target grows by the turns it was missing: 40
    // ms and two stalls make 80 ms.
    if (stalledTurns_ > 0) {
        raiseTarget(targetMicros_ + static_cast<std::uint64_t>(stalledTurns_) * settings_.frameMicros);
        stalledTurns_ = 0;
    }
    shrinkTargetWhenCalm();

    // Concealing all the way to a far-off packet could take days, and would make every frame until then late.
    const std::uint32_t oldest = oldestSequence();
    const bool isFarOff = oldest - *nextSequence_ > static_cast<std::uint32_t>(settings_.restartFrames);
    const std::uint32_t sequence = isFarOff ? oldest : *nextSequence_;

    // The point advances even when the frame is missing; should it still arrive, it is late.
    nextSequence_ = sequence + 1;
    if (auto entry = queue_.extract(sequence)) {
        return std::move(entry.mapped());
    }
    ++stats_.concealed;
    return Conceal{};
}

AudioJitterBuffer::Output AudioJitterBuffer::stall() {
    // `nextSequence_` stays where it is during a stall, so the frame being waited for can still be
    // played.
    if (stalledTurns_ < settings_.stallTurns) {
        ++stalledTurns_;
        ++stats_.stalls;
        return Conceal{};
    }
    stalledTurns_ = 0;
    isPlaying_ = false;
    starved_ = true;
    ++stats_.rebuffers;
    return Silence{};
}

} // namespace WimbraKit

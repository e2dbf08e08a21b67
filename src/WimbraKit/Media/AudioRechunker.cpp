/*
 * Collects samples per channel until a frame is full and stamps each frame from a sample count.
 * `append` first lets `followWallClock` adjust the anchor, the time of sample 0, then adds the
 * chunk and calls `cutFrame` while enough is pending. A remainder waits for the next chunk.
 */
#include "WimbraKit/Media/AudioRechunker.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace WimbraKit {

AudioRechunker::AudioRechunker(std::size_t channels, std::size_t samplesPerFrame, int sampleRate)
    : samplesPerFrame_(samplesPerFrame), sampleRate_(sampleRate), pending_(channels) {
    assert(channels > 0 && samplesPerFrame > 0 && sampleRate > 0);
}

std::vector<AudioRechunker::Frame> AudioRechunker::append(const Platform::PlanarSamples& chunk,
                                                          std::uint64_t endMicros) {
    assert(chunk.size() == pending_.size());
    const std::size_t length = chunk.front().size();
    if (length == 0) {
        return {};
    }
    noteCallback(endMicros);
    // Must come before the samples are added, because it takes the pending count to place the
    // chunk's first sample.
    followWallClock(static_cast<std::int64_t>(endMicros) - micros(length));

    for (std::size_t channel = 0; channel < pending_.size(); ++channel) {
        pending_[channel].insert(pending_[channel].end(), chunk[channel].begin(), chunk[channel].end());
    }
    std::vector<Frame> frames;
    while (pending_.front().size() >= samplesPerFrame_) {
        frames.push_back(cutFrame());
        ++stats_.frames;
    }
    return frames;
}

AudioRechunker::Stats AudioRechunker::takeStats() {
    return std::exchange(stats_, {});
}

void AudioRechunker::reset() {
    for (auto& channel : pending_) {
        channel.clear();
    }
    anchorMicros_.reset();
    // Sample numbers start again together with the anchor, since each is meaningless without the
    // other.
    pendingOffset_ = 0;
    lastEndMicros_.reset();
}

std::int64_t AudioRechunker::micros(std::size_t samples) const {
    return static_cast<std::int64_t>(samples) * 1'000'000 / sampleRate_;
}

void AudioRechunker::noteCallback(std::uint64_t endMicros) {
    if (lastEndMicros_ && endMicros > *lastEndMicros_) {
        stats_.maxCallbackGapMicros = std::max(stats_.maxCallbackGapMicros, endMicros - *lastEndMicros_);
    }
    lastEndMicros_ = endMicros;
}

void AudioRechunker::followWallClock(std::int64_t chunkStartMicros) {
    // Where sample 0 would lie if this chunk were exactly on time: a start at 1,030,000 with 1,440
    // samples before it at 48 kHz gives 1,000,000.
    const std::int64_t impliedAnchor = chunkStartMicros - micros(pendingOffset_ + pending_.front().size());
    if (!anchorMicros_) {
        anchorMicros_ = impliedAnchor;
        return;
    }
    const std::int64_t slip = impliedAnchor - *anchorMicros_;
    // A slip of 12,800 µs moves the anchor by 100 µs; one below 128 µs divides to zero and moves
    // nothing.
    if (std::abs(slip) <= gapMicros) {
        *anchorMicros_ += slip / trackingDivisor;
        stats_.maxSlipMicros = std::max(stats_.maxSlipMicros, static_cast<std::uint64_t>(std::abs(slip)));
    } else {
        anchorMicros_ = impliedAnchor;
        ++stats_.reanchors;
    }
}

AudioRechunker::Frame AudioRechunker::cutFrame() {
    Frame frame;
    // Computed from the total count, not by adding up frame lengths, so rounding errors don't
    // accumulate.
    frame.ptsMicros = static_cast<std::uint64_t>(*anchorMicros_ + micros(pendingOffset_));
    frame.samples.reserve(pending_.size());
    for (auto& channel : pending_) {
        const auto end = channel.begin() + static_cast<std::ptrdiff_t>(samplesPerFrame_);
        frame.samples.emplace_back(channel.begin(), end);
        channel.erase(channel.begin(), end);
    }
    pendingOffset_ += samplesPerFrame_;
    return frame;
}

} // namespace WimbraKit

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
    const bool hasMovedAtOnce = followWallClock(static_cast<std::int64_t>(endMicros) - micros(length));

    for (std::size_t channel = 0; channel < pending_.size(); ++channel) {
        pending_[channel].insert(pending_[channel].end(), chunk[channel].begin(), chunk[channel].end());
    }
    if (hasMovedAtOnce) {
        dropWhatWasTimedAlready();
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
    pendingOffset_ = 0;
    lastEndMicros_.reset();
    lastFrameEndMicros_.reset();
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

bool AudioRechunker::followWallClock(std::int64_t chunkStartMicros) {
    const std::int64_t impliedAnchor = chunkStartMicros - micros(pendingOffset_ + pending_.front().size());
    if (!anchorMicros_) {
        anchorMicros_ = impliedAnchor;
        return false;
    }
    const std::int64_t slip = impliedAnchor - *anchorMicros_;
    if (std::abs(slip) <= gapMicros) {
        *anchorMicros_ += slip / trackingDivisor;
        stats_.maxSlipMicros = std::max(stats_.maxSlipMicros, static_cast<std::uint64_t>(std::abs(slip)));
        return false;
    }
    anchorMicros_ = impliedAnchor;
    ++stats_.reanchors;
    return true;
}

void AudioRechunker::dropWhatWasTimedAlready() {
    if (!lastFrameEndMicros_) {
        return;
    }
    const std::int64_t early = *lastFrameEndMicros_ - (*anchorMicros_ + micros(pendingOffset_));
    if (early <= 0) {
        return;
    }
    std::size_t samples = static_cast<std::size_t>((early * sampleRate_ + 999'999) / 1'000'000);
    while (*anchorMicros_ + micros(pendingOffset_ + samples) < *lastFrameEndMicros_) {
        ++samples; // what the rounding of `micros` leaves short
    }
    samples = std::min(samples, pending_.front().size());
    for (auto& channel : pending_) {
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(samples));
    }
    pendingOffset_ += samples;
    stats_.droppedSamples += static_cast<int>(samples);
}

AudioRechunker::Frame AudioRechunker::cutFrame() {
    Frame frame;
    frame.ptsMicros = static_cast<std::uint64_t>(*anchorMicros_ + micros(pendingOffset_));
    frame.samples.reserve(pending_.size());
    for (auto& channel : pending_) {
        const auto end = channel.begin() + static_cast<std::ptrdiff_t>(samplesPerFrame_);
        frame.samples.emplace_back(channel.begin(), end);
        channel.erase(channel.begin(), end);
    }
    pendingOffset_ += samplesPerFrame_;
    lastFrameEndMicros_ = *anchorMicros_ + micros(pendingOffset_);
    return frame;
}

} // namespace WimbraKit

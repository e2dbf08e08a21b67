#include "WimbraKit/Media/FramePacer.h"

#include <algorithm>

namespace WimbraKit {
namespace {

// So many frames in a row are a pattern rather than jitter.
constexpr int runLength = 6;

} // namespace

FramePacer::FramePacer(int frameRate) : interval_(Base::Duration(1s) / std::max(frameRate, 1)) {}

Base::Instant FramePacer::schedule(Base::Instant changed) {
    const bool isDelayed = changed < earliest_;
    delayedInARow_ = isDelayed ? std::min(delayedInARow_ + 1, runLength) : 0;
    promptInARow_ = isDelayed ? 0 : std::min(promptInARow_ + 1, runLength);
    maySkip_ = maySkip_ || promptInARow_ == runLength;

    // Once a source that draws at just our rate has used up the credit, each of its frames would wait, for good.
    // Leaving one out earns the credit back. For a faster source that is no cure, so it is tried only once.
    if (delayedInARow_ == runLength && maySkip_) {
        maySkip_ = false;
        earliest_ += interval_;
        return earliest_;
    }
    const Base::Instant time = std::max(changed, earliest_);
    earliest_ = isDelayed ? earliest_ + interval_ : std::max(earliest_ + interval_, changed);
    return time;
}

} // namespace WimbraKit

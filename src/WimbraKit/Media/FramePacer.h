#pragma once

#include "Base/Clock.h"

namespace WimbraKit {

/// Holds the capture to its frame rate while delaying as few frames as it can.
///
/// A fixed tick would make every change wait half an interval on average. Here a change is taken at once as long as the
/// rate so far allows it, with one frame of credit for jitter and for drawing that comes in two parts.
class FramePacer {
public:
    explicit FramePacer(int frameRate);

    [[nodiscard]] Base::Duration interval() const { return interval_; }

    /// Books a frame for a change made at `changed`, and answers when to take it.
    [[nodiscard]] Base::Instant schedule(Base::Instant changed);

private:
    Base::Duration interval_;
    /// The earliest time for the next frame.
    Base::Instant earliest_ = Base::Instant::min();
    int delayedInARow_ = 0;
    int promptInARow_ = 0;
    bool maySkip_ = true;
};

} // namespace WimbraKit

#pragma once

#include "Quon/Io/Reactor.h"

#include <deque>

namespace Quon {

/// How many bytes may be in flight when a datagram is sent: what the path has delivered within its least round trip and
/// a few milliseconds more, but never less than half of the congestion window. When nothing has arrived in that time,
/// as in an outage, there is nothing to go by, and the congestion window alone decides.
///
/// ngtcp2's congestion control takes the path's rate from how fast a burst is acknowledged. A shaper that lets the
/// first kilobytes of a burst through at once, as routers do that hold a line to its rate, makes it believe in
/// gigabits, and it then puts a whole window into the shaper's queue at once, until the queue overflows. A stream sends
/// again what it lost, but a lost datagram costs a frame of video and then a keyframe, whose burst overflows the queue
/// once more. What the path has delivered grows only as fast as its acknowledgements come back, so it follows the
/// path's real rate and leaves it a queue of a few milliseconds. Half the window stays allowed, so that a queue of
/// others, which raises the round trip for good, does not shrink this one to nothing.
///
/// Used by one `QuicSession`.
class DatagramWindow {
public:
    /// The queue left to a path beyond its least round trip.
    static constexpr Base::Duration queueAllowance = 20ms;

    /// Notes bytes that have left the flight, acknowledged or given up as lost.
    void landed(std::size_t bytes, Time now);
    /// Call it once before each series of packets. The largest `size_t` stands for no limit.
    [[nodiscard]] std::size_t allowance(Base::Duration leastRoundTrip, std::size_t congestionWindow, Time now);
    /// For a path that is measured afresh.
    void forget();

private:
    struct Landing {
        Time time;
        std::size_t bytes;
    };

    std::deque<Landing> landings_;
    std::size_t landedBytes_ = 0;
};

} // namespace Quon

#pragma once

#include "Quon/Io/Reactor.h"

#include <deque>
#include <optional>

namespace Quon {

/// How many bytes may be in flight when a datagram is sent: what the path has delivered within its least round trip and
/// a few milliseconds more. When nothing has arrived in that time, as in an outage, there is nothing to go by, and the
/// congestion window alone decides.
///
/// ngtcp2's congestion control takes the path's rate from how fast a burst is acknowledged. A shaper that lets the
/// first kilobytes of a burst through at once, as routers do that hold a line to its rate, makes it believe in
/// gigabits, and it then puts a whole window into the shaper's queue at once, until the queue overflows. A stream sends
/// again what it lost, but a lost datagram costs a frame of video and then a keyframe, whose burst overflows the queue
/// once more. What the path has delivered grows only as fast as its acknowledgements come back, so it follows the
/// path's real rate and leaves it a queue of a few milliseconds.
///
/// Half the congestion window stays allowed as long as nothing was lost lately, so that a frame after a quiet spell
/// need not wait for acknowledgements to catch up with it. After a loss that half is no guide: ngtcp2 keeps its window
/// while the shaper's queue overflows again and again, and that half would keep the queue full and a keyframe larger
/// than it from ever arriving. The loss is forgotten only once datagrams have stopped waiting for a while, or each
/// return of that half would overflow the queue of a line that video keeps busy.
///
/// The least round trip is the least of the last seconds and not of the whole connection, so that a queue of others
/// that raises the round trip for good does not shrink this window to nothing.
///
/// Used by one `QuicSession`.
class DatagramWindow {
public:
    /// The queue left to a path beyond its least round trip.
    static constexpr Base::Duration queueAllowance = 20ms;
    /// How long a loss keeps half the congestion window from being allowed, once datagrams no longer wait.
    static constexpr Base::Duration lossMemory = 1s;
    /// The least round trip is that of at least this long and at most twice as long.
    static constexpr Base::Duration roundTripMemory = 5s;

    /// Notes bytes that have left the flight, acknowledged or given up as lost.
    void landed(std::size_t bytes, Time now);
    /// Notes a measured round trip.
    void measured(Base::Duration roundTrip, Time now);
    /// Notes that datagrams were lost.
    void lost(Time now) { lastLoss_ = now; }
    /// Notes that datagrams wait for the allowance. While they keep waiting, a loss is not forgotten.
    void held(Time now);
    /// Call it once before each series of packets. The largest `size_t` stands for no limit.
    [[nodiscard]] std::size_t allowance(std::size_t congestionWindow, Time now);
    /// For a path that is measured afresh.
    void forget();

private:
    struct Landing {
        Time time;
        std::size_t bytes;
    };
    struct LeastRoundTrip {
        Time since;
        Base::Duration roundTrip;
    };

    [[nodiscard]] std::optional<Base::Duration> leastRoundTrip() const;

    std::deque<Landing> landings_;
    std::size_t landedBytes_ = 0;
    /// Of the current span and of the one before it.
    std::optional<LeastRoundTrip> current_;
    std::optional<LeastRoundTrip> previous_;
    std::optional<Time> lastLoss_;
};

} // namespace Quon
